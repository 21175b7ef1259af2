// SPDX-License-Identifier: GPL-3.0-or-later
// The screen-cast portal's conversation, against a stand-in portal on the suite's private bus.
#include "platform/services/desktop/ScreenCastPortal.h"

#include "DesktopTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>

using namespace scrivlet;
using test::waitUntil;

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The stand-in portal, for as long as the test runs; `refuse`: the user cancels the dialogue.
class FakeScreenCastPortal {
public:
    // `refuse` reaches the template as a JSON boolean next to the sender name.
    explicit FakeScreenCastPortal(bool refuse = false)
    {
        // The same unique-name conversion the portal uses for request paths: the colon dropped and
        // dots turned into underscores.
        QString sender = QDBusConnection::sessionBus().baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QJsonObject parameters{{QStringLiteral("sender"), sender},
                                     {QStringLiteral("refuse"), refuse}};
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
             QStringLiteral(SCRIVLET_SCREENCAST_PORTAL_TEMPLATE), QStringLiteral("-p"),
             QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
        m_started = waitUntil([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal).value();
        });
    }
    ~FakeScreenCastPortal()
    {
        // Terminating and then waiting for the name to leave the bus keeps a following test that
        // expects no portal from still seeing this one.
        m_process.terminate();
        m_process.waitForFinished(5000);
        waitUntil([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal).value();
        });
    }
    FakeScreenCastPortal(const FakeScreenCastPortal&) = delete;
    FakeScreenCastPortal& operator=(const FakeScreenCastPortal&) = delete;
    bool started() const { return m_started; }

    // Read with a plain call: QDBusInterface keeps what it learnt of the interface from an
    // earlier stand-in portal of another kind, under the same name.
    QVariant test(const char* property) const
    {
        // Properties.Get answers with a QDBusVariant that is unwrapped below. An error reply or an
        // empty reply gives an invalid QVariant, so toString is empty and toBool is false.
        QDBusMessage get = QDBusMessage::createMethodCall(
            kPortal, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.scrivlet.Test") << QString::fromLatin1(property);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

private:
    QProcess m_process;
    bool m_started = false;
};

std::optional<ScreenCastPortal::Result> startAndWait(ScreenCastPortal& portal,
                                                     const QString& restoreToken)
{
    std::optional<ScreenCastPortal::Result> result;
    int calls = 0;
    // The callback writes into locals captured by reference; `calls` counts how often it runs.
    portal.start(restoreToken, [&](ScreenCastPortal::Result r) {
        ++calls;
        result = std::move(r);
    });
    // Waits up to 10 s. If the callback never runs, the result stays empty and the caller's
    // ASSERT_TRUE(result) fails.
    waitUntil([&] { return result.has_value(); }, 10000);
    // This catches a second callback only if it arrives before the wait ends.
    EXPECT_LE(calls, 1);
    return result;
}

} // namespace

TEST(ScreenCastPortalTest, NotOfferedWithoutAPortal)
{
    EXPECT_FALSE(ScreenCastPortal::isOffered());
}

TEST(ScreenCastPortalTest, SharesTheMonitorTheUserPicksWithThePointerDrawnIn)
{
    FakeScreenCastPortal fake;
    ASSERT_TRUE(fake.started());
    EXPECT_TRUE(ScreenCastPortal::isOffered());
    {
        ScreenCastPortal portal;
        // "earlier" is passed as the restore token, which the mock must receive in its selection
        // options.
        const auto result = startAndWait(portal, QStringLiteral("earlier"));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->error, QString());
        ASSERT_EQ(result->streams.size(), 1U);
        // The node id, monitor area and returned token are the values the mock template answers
        // with.
        EXPECT_EQ(result->streams.front().nodeId, 42U);
        EXPECT_EQ(result->streams.front().area, QRect(1280, 0, 1920, 1080));
        EXPECT_TRUE(result->pipeWire.isValid()) << "the PipeWire connection came";
        EXPECT_EQ(result->restoreToken, QStringLiteral("same-monitor"));
        // One monitor, the pointer in the picture, and the earlier choice offered again.
        EXPECT_EQ(fake.test("Selected").toString(),
                  QStringLiteral("cursor_mode=2;multiple=0;persist_mode=2;restore_token=earlier;"
                                 "types=1"));
        EXPECT_FALSE(fake.test("Closed").toBool());
    }
    // The block's end destroys the portal object, and the mock must then mark the session as
    // closed.
    EXPECT_TRUE(waitUntil([&] { return fake.test("Closed").toBool(); }))
        << "the session ends with the object, and with it the cast";
}

TEST(ScreenCastPortalTest, ACancelledDialogueSharesNothing)
{
    FakeScreenCastPortal fake(true);
    ASSERT_TRUE(fake.started());
    ScreenCastPortal portal;
    const auto result = startAndWait(portal, QString());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, QStringLiteral("The screen was not shared."));
    // A refused dialogue gives an error, no streams and no PipeWire connection.
    EXPECT_TRUE(result->streams.empty());
    EXPECT_FALSE(result->pipeWire.isValid());
    // With an empty token, restore_token is left out of the options.
    EXPECT_EQ(fake.test("Selected").toString(), QStringLiteral("cursor_mode=2;multiple=0;"
                                                               "persist_mode=2;types=1"))
        << "no restore token without an earlier choice";
}

TEST(ScreenCastPortalTest, WithoutAPortalTheStartSaysSoOnce)
{
    // With no fake running, the CreateSession call fails and the error text must start with the
    // refusal message.
    ScreenCastPortal portal;
    const auto result = startAndWait(portal, QString());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->error.startsWith(QStringLiteral("The screen-cast portal refused "
                                                        "CreateSession")))
        << result->error.toStdString();
}

TEST(ScreenCastPortalTest, TheSelectionIsCroppedFromTheMonitorsBufferPixels)
{
    struct Case {
        const char* name = "";
        QRectF selection;
        QRect monitor;
        QSize buffer;
        QRect pixels;
    };
    // Worked example for "half-points grow outward": the scale is 1200 / 800 = 1.5, so x 10.5
    // becomes 15.75 and is floored to 15, and the right edge 110.5 becomes 165.75 and is raised to
    // 166, giving width 151. The height works out the same way to 76. For "kept within the
    // buffer", x -20 is clipped to 0 and the bottom 900 to 800. No buffer gives an empty rect.
    const Case cases[] = {
        {"the same scale",
         {100, 100, 320, 240},
         {0, 0, 1280, 800},
         {1280, 800},
         {100, 100, 320, 240}},
        {"a second monitor at twice the pixels",
         {1380, 100, 320, 240},
         {1280, 0, 1920, 1080},
         {3840, 2160},
         {200, 200, 640, 480}},
        {"half-points grow outward",
         {10.5, 20.5, 100, 50},
         {0, 0, 800, 600},
         {1200, 900},
         {15, 30, 151, 76}},
        {"kept within the buffer",
         {-20, 700, 200, 200},
         {0, 0, 1280, 800},
         {1280, 800},
         {0, 700, 180, 100}},
        {"no buffer", {0, 0, 10, 10}, {0, 0, 1280, 800}, {}, {}},
    };
    for (const Case& c : cases) {
        // For the second monitor, (1380 - 1280) x 2 = 200 and 320 x 2 = 640.
        EXPECT_EQ(ScreenCastPortal::cropPixels(c.selection, {1, c.monitor}, c.buffer), c.pixels)
            << c.name;
    }
}
