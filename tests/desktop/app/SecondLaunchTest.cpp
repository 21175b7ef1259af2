// SPDX-License-Identifier: GPL-3.0-or-later
// The real application on a real desktop: a second launch hands its file to the running one.
#include "ProgramFixture.h"

#include <QtTest/QTest>

namespace {

using SecondLaunchTest = scrivlet::test::ProgramFixture;

TEST_F(SecondLaunchTest, OpensItsFileInTheRunningInstanceAndEnds)
{
    const QString first = writePicture(QStringLiteral("first shot.png"));
    writePicture(QStringLiteral("second shot.png"));
    launch(m_running, {first});
    ASSERT_TRUE(QTest::qWaitFor([&] { return drafts().size() == 1; }, kWaitMs))
        << "the first launch opens its file";
    const QStringList firstDrafts = drafts();

    // A relative path, as a file manager or a shell gives it. In one window at a time, the
    // second document takes the first one's place.
    QProcess second;
    launch(second, {QStringLiteral("second shot.png")});
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return drafts().size() == 1 && drafts() != firstDrafts; }, kWaitMs))
        << "the running instance opened the second file";
    EXPECT_EQ(m_running.state(), QProcess::Running);
}

} // namespace
