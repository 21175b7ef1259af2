// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, with no window open, tells what it could not do through the desktop's
// notification server: here python-dbusmock's daemon on the suite's private session bus.
#include "ProgramFixture.h"
#include "support/MockNotificationServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace scrivlet::test {
namespace {

class ProgramMessagesTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        ProgramFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // Neither the one-time notice nor the welcome window is a window to put an alert on.
        QFile settings(m_home.filePath(QStringLiteral("XDG_CONFIG_HOME/scrivlet/defaults.plist")));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).absolutePath()));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>kShownRenamedAppMessageKey</key><true/>
<key>userWantsOnboardingHidden</key><true/>
</dict></plist>
)");
    }

    void TearDown() override
    {
        ProgramFixture::TearDown();
        m_server.stop();
    }

    // Waits for the `count`th notification and answers its summary and body.
    static QStringList notification(qsizetype count)
    {
        QList<QVariantList> calls;
        const bool came = QTest::qWaitFor(
            [&] { return (calls = MockNotificationServer::notifyCalls()).size() >= count; },
            kWaitMs);
        if (!came || calls[count - 1].size() < 5)
            return {};
        return {calls[count - 1][3].toString(), calls[count - 1][4].toString()};
    }

    MockNotificationServer m_server;
};

TEST_F(ProgramMessagesTest, WithNoWindowOpenTheDesktopIsToldWhatCouldNotBeDone)
{
    launch(m_running, {QStringLiteral("gone.png")});
    EXPECT_EQ(notification(1),
              (QStringList{"The file “gone.png” could not be opened.", "There is no such file."}));

    // A later launch hands the running program a picture that does not decode.
    QFile damaged(m_home.filePath(QStringLiteral("damaged.png")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\x89PNG\r\n\x1a\n not a picture after all");
    damaged.close();
    QProcess second;
    launch(second, {damaged.fileName()});
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(notification(2),
              (QStringList{"The file “damaged.png” could not be opened.",
                           "The picture is damaged or in a form Scrivlet cannot read."}));
    EXPECT_EQ(m_running.state(), QProcess::Running) << "the program goes on";
}

} // namespace
} // namespace scrivlet::test
