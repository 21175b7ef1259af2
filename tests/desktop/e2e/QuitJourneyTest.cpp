// SPDX-License-Identifier: GPL-3.0-or-later
// A person quits with Ctrl+Q while a capture has a mark the program has not kept anywhere.
#include "JourneyTest.h"

#include "../platform/DesktopTestSupport.h"

namespace scrivlet::e2e {
namespace {

class QuitJourney : public JourneyTest {
protected:
    // Opens a capture, draws an arrow on it and asks to quit; answers the alert that asks
    // whether to discard the capture (0 when none came).
    Desktop::Window quitWithAnEditedCapture()
    {
        m_editor =
            openPicture(app.writePicture(QStringLiteral("quit.png"), {480, 320}, kPictureColor));
        if (!m_editor)
            return 0;
        const QImage fresh = settledLook(m_editor);
        drawArrow(m_editor, {0.2, 0.3}, {0.7, 0.6});
        desktop.key({QStringLiteral("Escape")});
        m_marked = waitForChange(m_editor, fresh);
        step(QStringLiteral("drew an arrow"));
        desktop.key({QStringLiteral("ctrl+q")});
        const Desktop::Window alert = waitForAlert(m_editor);
        step(QStringLiteral("Ctrl+Q asks about the edited capture"));
        return alert;
    }

    Desktop::Window m_editor = 0;
    QImage m_marked;
};

TEST_F(QuitJourney, DiscardEndsTheProgram)
{
    const Desktop::Window alert = quitWithAnEditedCapture();
    ASSERT_TRUE(alert) << "Quit did not ask before discarding the edited capture";

    desktop.key({QStringLiteral("Return")}); // Discard, the default button
    const bool ended = app.waitForExit(kWaitMs);
    step(QStringLiteral("answered Discard"));
    ASSERT_TRUE(ended) << "the program still runs after Quit and Discard";
    EXPECT_TRUE(app.exitedNormally());
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(app.drafts(), QStringList()) << "the discarded capture left its draft";
}

TEST_F(QuitJourney, CancelKeepsTheProgramAndTheCapture)
{
    const Desktop::Window alert = quitWithAnEditedCapture();
    ASSERT_TRUE(alert) << "Quit did not ask before discarding the edited capture";

    desktop.key({QStringLiteral("Escape")}); // Cancel
    EXPECT_TRUE(test::waitUntil([&] { return !desktop.isShown(alert); }, kWaitMs))
        << "Escape did not answer the alert";
    QImage look;
    const bool unchanged = waitForLook(m_editor, m_marked, &look);
    step(QStringLiteral("answered Cancel"));
    EXPECT_TRUE(unchanged) << "the capture changed: " << difference(look, m_marked);
    EXPECT_TRUE(app.isRunning()) << "the program ended although Quit was cancelled";
    // Qt's own quit closes every top-level widget until one refuses; the tray icon is one.
    EXPECT_TRUE(test::waitUntil([&] { return desktop.hostsTrayIconOf(app.pid()); }, kWaitMs))
        << "the tray icon went although Quit was cancelled";
    EXPECT_EQ(app.drafts().size(), 1) << "the capture should still have its draft";
}

} // namespace
} // namespace scrivlet::e2e
