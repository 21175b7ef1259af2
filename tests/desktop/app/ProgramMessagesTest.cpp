// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, with no window open, tells what it could not do through the desktop's
// notification server: here python-dbusmock's daemon on the suite's private session bus.
#include "support/MockNotificationServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace scrivlet::test {
namespace {

constexpr int kWaitMs = 20000;

class ProgramMessagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        ASSERT_TRUE(m_home.isValid());
        // A home of its own: settings, drafts and the instance socket start empty, and neither
        // the one-time notice nor the welcome window is a window to put an alert on.
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = m_home.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            m_environment.insert(QString::fromLatin1(name), folder);
        }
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
        if (m_running.state() != QProcess::NotRunning) {
            m_running.kill();
            m_running.waitForFinished(kWaitMs);
        }
        m_server.stop();
    }

    void launch(QProcess& process, const QStringList& arguments)
    {
        process.setProcessEnvironment(m_environment);
        process.setWorkingDirectory(m_home.path());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(SCRIVLET_APP), arguments);
        EXPECT_TRUE(process.waitForStarted(kWaitMs));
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
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QProcess m_running;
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
