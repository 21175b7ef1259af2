// SPDX-License-Identifier: GPL-3.0-or-later
// The real application on a real desktop: a second launch hands its file to the running one.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 20000;

class SecondLaunchTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // A fresh home of its own: settings, drafts and the instance socket start empty.
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = m_home.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            m_environment.insert(QString::fromLatin1(name), folder);
        }
        m_drafts = m_home.filePath(QStringLiteral("XDG_DATA_HOME/scrivlet/Drafts"));
        for (const QString& name :
             {QStringLiteral("first shot.png"), QStringLiteral("second shot.png")}) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            ASSERT_TRUE(image.save(m_home.filePath(name)));
        }
    }

    void TearDown() override
    {
        if (m_running.state() != QProcess::NotRunning) {
            m_running.terminate();
            m_running.waitForFinished(kWaitMs);
        }
    }

    // Each open document keeps a draft: that is how the test sees what is open.
    QStringList drafts() const { return QDir(m_drafts).entryList(QDir::Files); }

    QProcess* launch(QProcess& process, const QStringList& arguments)
    {
        process.setProcessEnvironment(m_environment);
        process.setWorkingDirectory(m_home.path());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(SCRIVLET_APP), arguments);
        EXPECT_TRUE(process.waitForStarted(kWaitMs));
        return &process;
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QString m_drafts;
    QProcess m_running;
};

TEST_F(SecondLaunchTest, OpensItsFileInTheRunningInstanceAndEnds)
{
    launch(m_running, {m_home.filePath(QStringLiteral("first shot.png"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return drafts().size() == 1; }, kWaitMs))
        << "the first launch opens its file";
    const QStringList first = drafts();

    // A relative path, as a file manager or a shell gives it. In one window at a time, the
    // second document takes the first one's place.
    QProcess second;
    launch(second, {QStringLiteral("second shot.png")});
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return drafts().size() == 1 && drafts() != first; }, kWaitMs))
        << "the running instance opened the second file";
    EXPECT_EQ(m_running.state(), QProcess::Running);
}

} // namespace
