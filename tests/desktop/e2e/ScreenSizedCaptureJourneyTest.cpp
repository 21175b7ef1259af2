// SPDX-License-Identifier: GPL-3.0-or-later
// A person captures the whole screen: the editor window must still fit on it, title bar, close
// button and all.
#include "JourneyTest.h"

#include "../platform/DesktopTestSupport.h"

namespace scrivlet::e2e {
namespace {

using ScreenSizedCaptureJourney = JourneyTest;

// Opens a picture the size of the whole screen and expects the editor's frame to fit inside the
// work area that the panel leaves.
TEST_F(ScreenSizedCaptureJourney, TheEditorWindowFitsTheScreen)
{
    const QRect available = desktop.workArea();
    // Without a panel the work area is the whole screen, and the check below would prove nothing.
    ASSERT_LT(available.height(), desktop.screenSize().height())
        << "the tray's panel should take the bottom of the screen";
    const Desktop::Window editor = openPicture(
        app.writePicture(QStringLiteral("whole screen.png"), desktop.screenSize(), kPictureColor));
    ASSERT_TRUE(editor);
    settledLook(editor);
    step(QStringLiteral("the capture opened"));

    QRect frame;
    // The frame may still move or shrink after the window shows, so it is polled until it fits or
    // kWaitMs passes; frame keeps the last reading for the failure message.
    const bool fits = test::waitUntil(
        [&] {
            frame = desktop.frameGeometry(editor);
            return available.contains(frame);
        },
        kWaitMs);
    EXPECT_TRUE(fits) << "the window with its frame, " << frame.width() << "x" << frame.height()
                      << " px at (" << frame.x() << ", " << frame.y()
                      << "), reaches out of the screen's available area, " << available.width()
                      << "x" << available.height() << " px at (" << available.x() << ", "
                      << available.y() << ")";
}

} // namespace
} // namespace scrivlet::e2e
