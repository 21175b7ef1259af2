// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the program counts as the active one when a notification comes, on a real X server
// with a window manager: another program's window takes the focus just before an upload ends.
#include "platform/services/notifications/UserNotificationCenter.h"
#include "support/MockNotificationServer.h"

#include <QGuiApplication>
#include <QProcess>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

constexpr int kWaitMs = test::MockNotificationServer::kWaitMs;

// Runs `arguments` through xdotool and waits for it, handling none of this program's events
// meanwhile; its output, trimmed.
QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(kWaitMs))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class UserNotificationCenterFocusTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()); }
    void TearDown() override
    {
        if (m_other.state() != QProcess::NotRunning) {
            m_other.kill();
            m_other.waitForFinished(kWaitMs);
        }
        m_server.stop();
    }

    static UserNotification uploadComplete()
    {
        return {QStringLiteral("Upload Complete"),
                QStringLiteral("shot.png"),
                {{QStringLiteral("link"), QStringLiteral("https://a.example/u/1")}}};
    }

    test::MockNotificationServer m_server;
    QProcess m_other;
};

TEST_F(UserNotificationCenterFocusTest, AnotherProgramsWindowTakingTheFocusCountsAtOnce)
{
    UserNotificationCenter center;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Scrivlet window"));
    window.resize(240, 160);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kWaitMs));
    // Active: the person sees the result already.
    center.deliver(uploadComplete());
    EXPECT_TRUE(test::MockNotificationServer::notifyCalls().isEmpty());

    // Another program's window comes and takes the focus. None of this program's events is
    // handled from here to the notification, as when the upload ends in the same turn.
    m_other.start(QStringLiteral("xmessage"), {QStringLiteral("-name"), QStringLiteral("elsewhere"),
                                               QStringLiteral("another program")});
    ASSERT_TRUE(m_other.waitForStarted(kWaitMs));
    const QString other = xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                   QStringLiteral("--name"), QStringLiteral("^elsewhere$")})
                              .section(u'\n', 0, 0);
    ASSERT_FALSE(other.isEmpty()) << "the other program's window did not come";
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), other});
    ASSERT_EQ(xdotool({QStringLiteral("getactivewindow")}), other);

    center.deliver(uploadComplete());
    EXPECT_EQ(test::MockNotificationServer::notifyCalls().size(), 1)
        << "the notification was held back while another program's window had the focus";

    // Once this program has heard of it, too.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, kWaitMs));
    center.deliver(uploadComplete());
    EXPECT_EQ(test::MockNotificationServer::notifyCalls().size(), 2);
}

} // namespace
