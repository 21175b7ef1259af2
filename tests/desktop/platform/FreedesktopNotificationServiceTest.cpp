// SPDX-License-Identifier: GPL-3.0-or-later
// Notifications against a mock notification server (python-dbusmock's notification daemon) on
// the suite's private session bus.
#include "platform/services/notifications/FreedesktopNotificationService.h"
#include "support/MockNotificationServer.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// Copies of the mock server's bus name, object path and mock interface, so the signals sent below
// reach the same daemon the service talks to.
constexpr int kWaitMs = test::MockNotificationServer::kWaitMs;
const QString kName = test::MockNotificationServer::kName;
const QString kPath = test::MockNotificationServer::kPath;
const QString kMock = test::MockNotificationServer::kMock;

// Each test gets a freshly started mock server. SetUp asserts the start, so no test body runs
// without a server, and TearDown stops the server again.
class FreedesktopNotificationServiceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()); }
    void TearDown() override { m_server.stop(); }

    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }
    // Each entry holds the arguments of one Notify call the mock recorded, in the order the calls
    // arrived.
    static QList<QVariantList> notifyCalls() { return test::MockNotificationServer::notifyCalls(); }

    test::MockNotificationServer m_server;
};

TEST_F(FreedesktopNotificationServiceTest, ShowsWithADefaultActionAndHearsItsClick)
{
    FreedesktopNotificationService service;
    QList<quint32> clicked;
    service.setActivationHandler([&](quint32 id) { clicked.append(id); });

    // A nonzero id means the server accepted the notification; the id is what ActionInvoked
    // signals must carry for the handler to match them.
    const quint32 id =
        service.show({QStringLiteral("Upload Complete"),
                      QStringLiteral("https://a.example/u/1"),
                      {{QStringLiteral("link"), QStringLiteral("https://a.example/u/1")}}});
    ASSERT_NE(id, 0u);
    const QList<QVariantList> calls = notifyCalls();
    ASSERT_EQ(calls.size(), 1);
    const QVariantList& call = calls.first();
    // Notify takes eight arguments in the freedesktop order: app name, replaces id, icon, summary,
    // body, actions, hints and timeout. The replaces id and the timeout go unchecked here.
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[0].toString(), QStringLiteral("Scrivlet"));
    EXPECT_EQ(call[2].toString(), QStringLiteral("org.scrivlet.Scrivlet"));
    EXPECT_EQ(call[3].toString(), QStringLiteral("Upload Complete"));
    EXPECT_EQ(call[4].toString(), QStringLiteral("https://a.example/u/1"));
    // Actions travel as a flat list of key and label pairs, so one "default" action labelled
    // "Open" gives exactly two strings.
    EXPECT_EQ(call[5].toStringList(), (QStringList{"default", "Open"}));

    // Another action, then the click on the notification itself.
    for (const QString& action : {QStringLiteral("other"), QStringLiteral("default")}) {
        // EmitSignal makes the mock emit ActionInvoked with signature "us" (the id, then the
        // action key), as a real server does. Both signals go out before the wait, so "other" is
        // delivered first.
        bus().call(QDBusMessage::createMethodCall(kName, kPath, kMock, QStringLiteral("EmitSignal"))
                   << kName << QStringLiteral("ActionInvoked") << QStringLiteral("us")
                   << QVariantList{QVariant::fromValue(uint(id)), action});
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clicked.isEmpty(); }, kWaitMs));
    // Exactly one entry: the "other" action arrived before "default" on the same connection, so if
    // it had run the handler it would already show here.
    EXPECT_EQ(clicked, QList<quint32>{id});
}

// The mock server advertises "body-markup": a file name that looks like markup stays text.
TEST_F(FreedesktopNotificationServiceTest, EscapesMarkupInTheBodyAndMakesNoSound)
{
    FreedesktopNotificationService service;
    ASSERT_NE(service.show({QStringLiteral("Upload Complete"),
                            QStringLiteral("<img src=\"file:///etc/passwd\"> & <b>.png"),
                            {}}),
              0u);
    const QList<QVariantList> calls = notifyCalls();
    ASSERT_EQ(calls.size(), 1);
    // Each <, > and & becomes its entity while quotes stay as they are; for example " & " becomes
    // " &amp; ". The server then shows the file name as literal text.
    EXPECT_EQ(calls.first()[4].toString(),
              QStringLiteral("&lt;img src=\"file:///etc/passwd\"&gt; &amp; &lt;b&gt;.png"));
    // Hints arrive as a D-Bus a{sv} still wrapped in a QDBusArgument, so qdbus_cast is needed to
    // get a map.
    const QVariantMap hints = qdbus_cast<QVariantMap>(calls.first()[6]);
    EXPECT_EQ(hints.value(QStringLiteral("suppress-sound")), QVariant(true));
}

TEST_F(FreedesktopNotificationServiceTest, NoServerMeansNothingShown)
{
    // Stopping the server and then waiting for its name to leave the bus means show meets no
    // server at all, not one that is still shutting down.
    TearDown();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return !bus().interface()->isServiceRegistered(kName).value(); }, kWaitMs));
    FreedesktopNotificationService service;
    // Zero is the id that stands for nothing shown.
    EXPECT_EQ(service.show({QStringLiteral("Upload Complete"), {}, {}}), 0u);
}

} // namespace
