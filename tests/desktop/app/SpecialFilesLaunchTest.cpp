// SPDX-License-Identifier: GPL-3.0-or-later
// The real application, given FIFOs where it expects files: it starts, sets them aside, and
// still answers a second launch. A FIFO used to hold the main thread in open(), and a second
// launch then handed its file to the stuck instance and ended as if all were well.
#include "ProgramFixture.h"
#include "support/HostileFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace scrivlet::test {
namespace {

class SpecialFilesLaunchTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QDir().mkpath(m_drafts));
        QFile::setPermissions(m_drafts, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writePicture(QStringLiteral("shot.png"));
        m_fifo = m_home.filePath(QStringLiteral("pipe.png"));
        makeFifo(m_fifo);
    }

    void TearDown() override
    {
        // Should the program be stuck on the FIFO after all, it is let go so it can end.
        releaseFifoReader(m_fifo);
        stop(m_second);
        ProgramFixture::TearDown();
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

    QString m_fifo;
    QProcess m_second;
};

TEST_F(SpecialFilesLaunchTest, ADraftLinkedToAFifoIsSetAsideAtStartUp)
{
    const QString draft = m_drafts + QStringLiteral("/left behind.scrivlet");
    makeLink(m_fifo, draft);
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
} // namespace scrivlet::test
