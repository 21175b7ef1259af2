// SPDX-License-Identifier: GPL-3.0-or-later
// The movie module's capture of a real X screen, frame by frame.
#include "platform/formats/media/MovieModule.h"
#include "platform/formats/media/ScreenCapture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace scrivlet;

TEST(X11ScreenCaptureTest, AFrameIsReadWhenAskedForNotOnATimetableOfItsOwn)
{
    ScreenCaptureArea area;
    area.display = qEnvironmentVariable("DISPLAY");
    area.pixels = QRect(10, 20, 64, 48);
    area.framesPerSecond = 30;
    auto capture = MovieModule::openScreenCapture(area);
    ASSERT_TRUE(capture) << capture.error().toStdString();
    EXPECT_EQ(capture.value()->frameSize(), QSize(64, 48));

    // The recording asks for each frame when it is due; a frame that came only at the capture's
    // own next tick would keep the recording's queue waiting for most of every interval.
    QElapsedTimer took;
    took.start();
    for (int i = 0; i < 10; ++i) {
        const ScreenCapture::FrameReport frame = capture.value()->captureFrame();
        // Read, with no movie to go into.
        EXPECT_EQ(frame.result, ScreenCapture::FrameResult::WriterInputFailed) << i;
    }
    EXPECT_LT(took.elapsed(), 200) << "ten frames at 30 a second would take a third of a second";
    EXPECT_TRUE(capture.value()->finish()) << "nothing was written, and nothing is left open";
}
