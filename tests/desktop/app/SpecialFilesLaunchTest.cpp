// SPDX-License-Identifier: GPL-3.0-or-later
// The real application, given FIFOs where it expects files: it starts, sets them aside, and
// still answers a second launch. A FIFO used to hold the main thread in open(), and a second
// launch then handed its file to the stuck instance and ended as if all were well.
#include "support/HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 20000;

class SpecialFilesLaunchTest : public testing::Test {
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
        ASSERT_TRUE(QDir().mkpath(m_drafts));
        QFile::setPermissions(m_drafts, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(m_home.filePath(QStringLiteral("shot.png"))));
        m_fifo = m_home.filePath(QStringLiteral("pipe.png"));
        scrivlet::test::makeFifo(m_fifo);
    }

    void TearDown() override
    {
        // Should the program be stuck on the FIFO after all, it is let go so it can end.
        scrivlet::test::releaseFifoReader(m_fifo);
        for (QProcess* process : {&m_running, &m_second}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(kWaitMs))
                    process->kill();
                process->waitForFinished(kWaitMs);
            }
        }
    }

    // Each open document keeps a draft: that is how the test sees what is open. Drafts are
    // files; the links a test plants are not counted.
    QStringList drafts() const
    {
        return QDir(m_drafts).entryList({QStringLiteral("*.scrivlet")},
                                        QDir::Files | QDir::NoSymLinks);
    }

    void launch(QProcess& process, const QStringList& arguments)
    {
        process.setProcessEnvironment(m_environment);
        process.setWorkingDirectory(m_home.path());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(SCRIVLET_APP), arguments);
        EXPECT_TRUE(process.waitForStarted(kWaitMs));
    }

    // A second launch with a picture: the running instance must take it and open it.
    void expectASecondLaunchIsAnswered()
    {
        // The running instance listens before it does anything else; a second launch that came
        // earlier would be the first one.
        const QString socket = m_home.filePath(QStringLiteral("XDG_RUNTIME_DIR/scrivlet/instance"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, kWaitMs))
            << "the program never listened for a second launch";
        launch(m_second, {QStringLiteral("shot.png")});
        ASSERT_TRUE(m_second.waitForFinished(kWaitMs)) << "the second launch did not end";
        EXPECT_EQ(m_second.exitCode(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return drafts().size() == 1; }, kWaitMs))
            << "the running instance did not open the second launch's picture";
        EXPECT_EQ(m_running.state(), QProcess::Running);
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QString m_drafts;
    QString m_fifo;
    QProcess m_running;
    QProcess m_second;
};

TEST_F(SpecialFilesLaunchTest, ADraftLinkedToAFifoIsSetAsideAtStartUp)
{
    const QString draft = m_drafts + QStringLiteral("/left behind.scrivlet");
    scrivlet::test::makeLink(m_fifo, draft);
    ASSERT_FALSE(HasFatalFailure());

    launch(m_running, {});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo(draft + QStringLiteral(".unreadable")).isSymLink(); }, kWaitMs))
        << "the draft was not set aside";
    expectASecondLaunchIsAnswered();
}

TEST_F(SpecialFilesLaunchTest, OpeningAFifoRefusesItAndGoesOn)
{
    launch(m_running, {m_fifo});
    expectASecondLaunchIsAnswered();
}

} // namespace
