// SPDX-License-Identifier: GPL-3.0-or-later
// A finished upload from an editor window posts "Upload Complete" to the desktop's notification
// server: here python-dbusmock's notification daemon on the suite's private session bus.
#include "app/share/ShareFixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>

namespace scrivlet::test {
namespace {

constexpr int kWaitMs = 10000;
const QString kName = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

class UploadNotificationTest : public ShareFixture {
protected:
    void SetUp() override
    {
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("/usr/bin/python3"),
                       {"-m", "dbusmock", "--template", "notification_daemon"});
        ASSERT_TRUE(m_server.waitForStarted(kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return bus().interface()->isServiceRegistered(kName).value(); }, kWaitMs));
        ShareFixture::SetUp();
        // The desktop's own notification server this time.
        ShareServices::setShared(&m_desktopServices);
        m_desktop.setIsActive([] { return false; });
    }
    void TearDown() override
    {
        ShareFixture::TearDown();
        m_server.terminate();
        m_server.waitForFinished(kWaitMs);
    }

    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }

    // The server's record of the Notify calls, each as its arguments.
    static QList<QVariantList> notifyCalls()
    {
        const QDBusMessage reply = bus().call(
            QDBusMessage::createMethodCall(kName, kPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                           QStringLiteral("GetMethodCalls"))
            << QStringLiteral("Notify"));
        QList<QVariantList> calls;
        const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            qulonglong time = 0;
            QVariantList arguments;
            list.beginStructure();
            list >> time;
            list.beginArray();
            while (!list.atEnd()) {
                QDBusVariant value;
                list >> value;
                arguments.append(value.variant());
            }
            list.endArray();
            list.endStructure();
            calls.append(arguments);
        }
        list.endArray();
        return calls;
    }

    QProcess m_server;
    UserNotificationCenter m_desktop;
    AppShareServices m_desktopServices{&m_desktop};
};

TEST_F(UploadNotificationTest, AFinishedUploadIsAnnouncedWithItsFileName)
{
    defaults().setValue(sharing::keys::uploadServiceType, 1);
    linkDropbox();
    m_dropboxContent.setHandler([](const FakeHttpRequest&) -> std::optional<FakeHttpResponse> {
        return json({{"path_display", "/<b>Shot</b> & co.png"}});
    });
    m_dropboxApi.setHandler([](const FakeHttpRequest&) -> std::optional<FakeHttpResponse> {
        return json({{"url", "https://www.dropbox.test/s/abc/Shot.png?dl=0"}});
    });

    choose(ExportActionType::Upload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notifyCalls().isEmpty(); }, kWaitMs));
    const QVariantList call = notifyCalls().first();
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[3].toString(), "Upload Complete");
    EXPECT_EQ(call[4].toString(), "&lt;b&gt;Shot&lt;/b&gt; &amp; co.png");
    EXPECT_EQ(m_clipboard.texts, QStringList{"https://www.dropbox.test/s/abc/Shot.png?dl=0"});
    EXPECT_TRUE(draftWritten());
    expectUnlocked();
}

} // namespace
} // namespace scrivlet::test
