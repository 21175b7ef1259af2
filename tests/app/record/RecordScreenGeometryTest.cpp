// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/record/RecordScreenGeometry.h"
#include "platform/formats/media/ScreenCapture.h"

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// Every case uses this 1280 x 800 screen.
const QSizeF kScreen(1280, 800);

// A case's label, the selection frame, and the expected control frame.
struct Placement {
    const char* name = "";
    QRect frame;
    QRect control;
};

} // namespace

// The cases fit a 180 x 34 control centred on the frame, 10 points away from it. For the frame
// (100, 100, 200, 100), x = 200 - 90 = 110 and y = 200 + 10 = 210. Above gives y = 100 - 10 - 34 =
// 56. To the right, x = 300 + 10 = 310 and y = (800 - 34) / 2 = 383. To the left, x = 1000 - 10 -
// 180 = 810. A frame that fills the screen gives an empty QRect.
TEST(RecordScreenGeometry, TheControlGoesBelowAboveRightOrLeftInThatOrder)
{
    const Placement cases[] = {
        {"below, centred", QRect(100, 100, 200, 100), QRect(110, 210, 180, 34)},
        // 44 points are needed under the frame: 800 - 34 - 10 = 756 is the last bottom that fits.
        {"below at the edge", QRect(100, 100, 200, 656), QRect(110, 766, 180, 34)},
        {"above when below has no room", QRect(100, 100, 200, 657), QRect(110, 56, 180, 34)},
        {"right when the full height is taken", QRect(100, 0, 200, 800), QRect(310, 383, 180, 34)},
        {"left when the right has no room", QRect(1000, 0, 280, 800), QRect(810, 383, 180, 34)},
        // Below and above keep the centre even when it hangs over the screen's side.
        {"below, over the left side", QRect(0, 100, 20, 20), QRect(-80, 130, 180, 34)},
        {"nowhere on a full screen", QRect(0, 0, 1280, 800), QRect()},
    };
    for (const Placement& placement : cases)
        EXPECT_EQ(RecordScreenGeometry::controlViewFrameForSelectionFrame(placement.frame, kScreen),
                  placement.control)
            << placement.name;
}

TEST(RecordScreenGeometry, ADragIsClippedGrownAndRoundedOutward)
{
    // Dragged up and to the left, past the screen's left side.
    const auto drag =
        RecordScreenGeometry::drag(QPointF(200.4, 300.6), QPointF(-50, 100.2), kScreen);
    // Clipped at x = 0, the drag covers 0..200.4 by 100.2..300.6, rounded outward to 0..201 by
    // 100..301. Grown by 5 on each side, that is (-5, 95, 211, 211).
    EXPECT_EQ(drag.selectionViewFrame, QRect(-5, 95, 211, 211));
    // selectionFrame takes the 5-point margin back off, giving the clipped and rounded area.
    EXPECT_EQ(RecordScreenGeometry::selectionFrame(drag.selectionViewFrame),
              QRect(0, 100, 201, 201));
    EXPECT_TRUE(drag.controlFollows);
}

TEST(RecordScreenGeometry, TheControlFollowsOnlyDragsAboveTheAreaThreshold)
{
    // Grown by 5: 50 x 60 = 3000 is not above it, 50 x 61 is.
    EXPECT_FALSE(
        RecordScreenGeometry::drag(QPointF(10, 10), QPointF(50, 60), kScreen).controlFollows);
    // 40 x 51 grown by 5 on each side is 50 x 61 = 3050, which is above 3000.
    EXPECT_TRUE(
        RecordScreenGeometry::drag(QPointF(10, 10), QPointF(50, 61), kScreen).controlFollows);
}

TEST(RecordScreenGeometry, ASelectionIsRecordableWhenWidthPlusHeightExceedsTwo)
{
    // Width plus height is 0 and 2, neither above 2; the third case's 2 + 1 = 3 is.
    EXPECT_FALSE(RecordScreenGeometry::rectIsRecordableSize(QRectF(5, 5, 0, 0)));
    EXPECT_FALSE(RecordScreenGeometry::rectIsRecordableSize(QRectF(5, 5, 1, 1)));
    EXPECT_TRUE(RecordScreenGeometry::rectIsRecordableSize(QRectF(5, 5, 2, 1)));
}

TEST(RecordScreenGeometry, DensityPixelsComeFromTheTruncatedPoints)
{
    // Points are truncated first, then multiplied by the scale and truncated again: 640.7 becomes
    // 640, and 640 x 2 = 1280.
    EXPECT_EQ(RecordScreenGeometry::pixelDensity(QSizeF(640.7, 480.2), 2.0),
              (PixelDensity{640, 480, 1280, 960}));
    // trunc(trunc(333.9) x 1.5) = 499, where trunc(333.9 x 1.5) would be 500.
    EXPECT_EQ(RecordScreenGeometry::pixelDensity(QSizeF(333.9, 100), 1.5),
              (PixelDensity{333, 100, 499, 150}));
    EXPECT_EQ(RecordScreenGeometry::pixelDensity(QSizeF(320, 240), 1.0),
              (PixelDensity{320, 240, 320, 240}));
}

TEST(RecordScreenGeometry, CapturePixelsAreScaledPlacedOnTheScreenAndPadded)
{
    // At scale 1 with the screen at the origin, the rectangle comes back unchanged.
    EXPECT_EQ(RecordScreenGeometry::capturePixels(QRectF(100, 50, 320, 240), QPoint(0, 0),
                                                  QSize(1280, 800), 1.0),
              QRect(100, 50, 320, 240));
    // Scaled by 2 and moved by the screen's origin: x = 100 x 2 + 1280 = 1480, y = 50 x 2 = 100,
    // size 640 x 480.
    EXPECT_EQ(RecordScreenGeometry::capturePixels(QRectF(100, 50, 320, 240), QPoint(1280, 0),
                                                  QSize(2560, 1600), 2.0),
              QRect(1480, 100, 640, 480));
    // A 2 x 1 selection is recordable; the encoder needs 2 x 2.
    EXPECT_EQ(RecordScreenGeometry::capturePixels(QRectF(10, 799, 2, 1), QPoint(0, 0),
                                                  QSize(1280, 800), 1.0),
              QRect(10, 798, 2, 2));
}

TEST(RecordScreenGeometry, MovieSizesAreEvenAndWithinTheLargestMovie)
{
    // Odd sides are rounded down to even: 641 x 481 becomes 640 x 480.
    EXPECT_EQ(ScreenCapture::movieSize(QSize(641, 481)), QSize(640, 480));
    // Sides never go below 2.
    EXPECT_EQ(ScreenCapture::movieSize(QSize(1, 1)), QSize(2, 2));
    // Sizes larger than 3840 x 2160 are scaled down to fit, keeping the aspect: 7680 x 4320
    // halves.
    EXPECT_EQ(ScreenCapture::movieSize(QSize(7680, 4320)), QSize(3840, 2160));
    // 5120 x 1000 is scaled by 3840 / 5120 = 0.75, giving 3840 x 750.
    EXPECT_EQ(ScreenCapture::movieSize(QSize(5120, 1000)), QSize(3840, 750));
}
