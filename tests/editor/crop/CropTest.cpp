// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/crop/Crop.h"

#include "model/helpers/Cursors.h"
#include "support/LogCapture.h"
#include "support/RenderTestSupport.h"

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

// A crop on a 400 x 300 canvas that counts its repaint requests.
struct CropFixture : ::testing::Test {
    Rect bounds{0, 0, 400, 300};
    double scale = 1;
    int repaints = 0;

    Crop make(Point start)
    {
        return Crop(start, {.bounds = [this] { return bounds; },
                            .backingScale = [this] { return scale; },
                            .setNeedsDisplay = [this] { ++repaints; }});
    }
    // A crop drawn the way the canvas draws one: pressed at `from`, its top-right corner dragged
    // to `to` (the press that creates a crop leaves the grab offset at zero).
    Crop drawn(Point from, Point to)
    {
        Crop crop = make(from);
        crop.resizeByMovingHandle(Crop::kCreationSizingHandle, {}, to);
        return crop;
    }
    // A press on whatever is under `p`, then a drag to `q`; answers the handle that was grabbed.
    int dragFrom(Crop& crop, Point p, Point q)
    {
        const int h = crop.handleUnderPoint(p);
        crop.mouseDownOnHandle(h, p);
        if (h == -1)
            crop.translateWithDelta(q - p, q);
        else
            crop.resizeByMovingHandle(h, q - p, q);
        return h;
    }
};

TEST_F(CropFixture, DrawingFromAPointGivesTheRectangleWithItsHandles)
{
    Crop crop = drawn({10, 10}, {110, 60});
    EXPECT_EQ(crop.frame(), Rect(10, 10, 100, 50));
    const Crop::Handles expected{Point(10, 10),  Point(60, 10), Point(110, 10), Point(110, 35),
                                 Point(110, 60), Point(60, 60), Point(10, 60),  Point(10, 35)};
    EXPECT_EQ(crop.handles(), expected);
    EXPECT_GE(repaints, 2) << "every change of the handles repaints";

    // Past the canvas's corner the dragged corner stops at it.
    crop.resizeByMovingHandle(4, {}, {900, 700});
    EXPECT_EQ(crop.frame(), Rect(10, 10, 390, 290));
}

TEST_F(CropFixture, MiddleHandlesSitOnThePixelGridRoundedUp)
{
    scale = 2;
    Crop crop = drawn({0, 0}, {101, 51});
    // Centres 50.5 and 25.5 are on the half-point grid of a 2x screen already.
    EXPECT_EQ(crop.handles()[1], Point(50.5, 0));
    scale = 1;
    crop.setHandlesFromRect(Rect(0, 0, 101, 51));
    EXPECT_EQ(crop.handles()[1], Point(51, 0));
    EXPECT_EQ(crop.handles()[3], Point(101, 26));
}

TEST_F(CropFixture, DraggingAnEdgeAcrossTheOppositeOneTurnsTheHandleOver)
{
    struct Case {
        int grabbed{};
        Point to;
        int answered{};
        Rect frame;
    };
    const Case cases[] = {
        // Handle 0 dragged right past the right edge becomes handle 2.
        {0, {200, 30}, 2, Rect(110, 30, 90, 30)},
        // ... and past the top edge as well, handle 4.
        {0, {200, 100}, 4, Rect(110, 60, 90, 40)},
        // Handle 1 dragged above the top edge becomes handle 5.
        {1, {160, 150}, 5, Rect(10, 60, 100, 90)},
        // Handle 4 dragged down-left past both edges becomes handle 0.
        {4, {5, 5}, 0, Rect(5, 5, 5, 5)},
        // A middle handle keeps the other axis whatever the pointer's y.
        {3, {150, 290}, 3, Rect(10, 10, 140, 50)},
    };
    for (const Case& c : cases) {
        Crop crop = drawn({10, 10}, {110, 60});
        crop.mouseDownOnHandle(c.grabbed, crop.handles()[size_t(c.grabbed)]);
        EXPECT_EQ(crop.resizeByMovingHandle(c.grabbed, {}, c.to), c.answered) << c.grabbed;
        EXPECT_EQ(crop.frame(), c.frame) << c.grabbed;
        EXPECT_GT(crop.frame().width(), 0);
    }
}

TEST_F(CropFixture, APressOutsideGrabsTheNearestHandleWithoutAJump)
{
    Crop crop = drawn({100, 100}, {300, 200});
    // Up and left of the rectangle, beyond the corner's hit rectangle.
    EXPECT_EQ(dragFrom(crop, {50, 250}, {60, 240}), 6);
    // The corner moved by the pointer's movement, not to the pointer.
    EXPECT_EQ(crop.handles()[6], Point(110, 190));

    const struct {
        Point p;
        int handle{};
    } regions[] = {{{50, 50}, 0},   {{200, 20}, 1},  {{380, 20}, 2}, {{380, 150}, 3},
                   {{380, 280}, 4}, {{200, 280}, 5}, {{20, 150}, 7}, {{200, 150}, -1}};
    for (const auto& r : regions)
        EXPECT_EQ(crop.handleUnderPoint(r.p), r.handle) << r.p.x << "," << r.p.y;
}

TEST_F(CropFixture, HandlesAreHitFirstAndASmallCropCannotBeMoved)
{
    Crop crop = drawn({100, 100}, {300, 200});
    // 6 points outside the bracket of handle 0 still grabs it; inside its arm too.
    EXPECT_EQ(crop.handleUnderPoint({95, 95}), 0);
    EXPECT_EQ(crop.handleUnderPoint({115, 102}), 0);
    EXPECT_EQ(crop.hitRectForHandle(0), Rect(94, 94, 30, 30));

    Crop small = drawn({100, 100}, {140, 148});
    for (double x = 100; x < 140; x += 3) {
        for (double y = 100; y < 148; y += 3)
            EXPECT_NE(small.handleUnderPoint({x, y}), -1) << x << "," << y;
    }
}

TEST_F(CropFixture, MovingStaysOnTheCanvasAndSticksToAnEdge)
{
    Crop crop = drawn({100, 100}, {200, 150});
    const Point grab(150, 125);
    ASSERT_EQ(crop.handleUnderPoint(grab), -1);
    crop.mouseDownOnHandle(-1, grab);

    crop.translateWithDelta({}, {170, 135});
    EXPECT_EQ(crop.frame(), Rect(120, 110, 100, 50));
    // Against the left edge, then the pointer beyond it: the crop stays at x = 0.
    crop.translateWithDelta({}, {20, 135});
    EXPECT_EQ(crop.frame().origin, Point(0, 110));
    crop.translateWithDelta({}, {-30, 135});
    EXPECT_EQ(crop.frame().origin, Point(0, 110));
    // The pointer at the right edge holds it against the right edge, whatever the offset.
    crop.translateWithDelta({}, {400, 135});
    EXPECT_EQ(crop.frame().origin, Point(300, 110));
    crop.translateWithDelta({}, {150, 400});
    EXPECT_EQ(crop.frame(), Rect(100, 250, 100, 50));
}

TEST_F(CropFixture, ArrowKeysNudgeByOneOrTenWithinTheCanvas)
{
    Crop crop = drawn({100, 100}, {200, 150});
    EXPECT_TRUE(crop.keyDown(Qt::Key_Up, Qt::NoModifier));
    EXPECT_EQ(crop.frame().origin, Point(100, 101)) << "up moves towards the top";
    EXPECT_TRUE(crop.keyDown(Qt::Key_Left, Qt::ShiftModifier));
    EXPECT_EQ(crop.frame().origin, Point(90, 101));
    EXPECT_TRUE(crop.keyDown(Qt::Key_Down, Qt::NoModifier));
    EXPECT_TRUE(crop.keyDown(Qt::Key_Right, Qt::NoModifier));
    EXPECT_EQ(crop.frame().origin, Point(91, 100));
    for (int i = 0; i < 40; ++i)
        crop.keyDown(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(crop.frame(), Rect(300, 100, 100, 50));
    // Return, Enter and Escape belong to the canvas.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_A})
        EXPECT_FALSE(crop.keyDown(key, Qt::NoModifier));
}

TEST_F(CropFixture, OnlyACropOfMoreThanTenSquarePointsIsKept)
{
    const struct {
        Point to;
        bool kept{};
    } cases[] = {{{0, 0}, false}, {{10, 1}, false}, {{10, 0}, false},
                 {{11, 1}, true}, {{0, 11}, true},  {{4, 3}, true}};
    for (const auto& c : cases)
        EXPECT_EQ(drawn({0, 0}, c.to).didGetCreated(), c.kept) << c.to.x << "x" << c.to.y;
}

TEST_F(CropFixture, ScalingFollowsThePictureWithMiddlesOnTheGrid)
{
    Crop crop = drawn({10, 10}, {110, 60});
    bounds = {0, 0, 200, 150};
    crop.scaleTo(0.33);
    EXPECT_NEAR(crop.frame().x(), 3.3, 1e-9);
    EXPECT_NEAR(crop.frame().maxX(), 36.3, 1e-9);
    // Middle handles on whole points at scale 1.
    EXPECT_EQ(crop.handles()[1].x, 20);
    EXPECT_EQ(crop.handles()[3].y, 12);
}

TEST_F(CropFixture, CursorsFollowTheHandles)
{
    Crop crop = make({0, 0});
    const Cursors& c = Cursors::sharedInstance();
    EXPECT_EQ(crop.cursorForHandle(-1)->shape(), Qt::OpenHandCursor);
    EXPECT_EQ(crop.cursorForHandle(0)->shape(), c.resizeTopRightBottomLeft().shape());
    EXPECT_EQ(crop.cursorForHandle(6)->shape(), c.resizeTopLeftBottomRight().shape());
    EXPECT_EQ(crop.cursorForHandle(5)->shape(), c.resizeTopBottom().shape());
    EXPECT_EQ(crop.cursorForHandle(7)->shape(), c.resizeLeftRight().shape());
    EXPECT_FALSE(crop.cursorForHandle(8).has_value());
}

TEST_F(CropFixture, AnInvalidHandleIsLoggedAndHasNoArea)
{
    test::LogCapture log;
    const QPainterPath path = Crop::pathForHandle(9, {5, 5});
    EXPECT_TRUE(log.contains(QStringLiteral("Invalid handle")));
    EXPECT_EQ(path.boundingRect().size(), QSizeF(0, 0));
}

TEST_F(CropFixture, OutsideIsDimmedAndHandlesAreBlackWithAWhiteInnerLine)
{
    bounds = {0, 0, 60, 60};
    Crop crop = drawn({10, 10}, {50, 50});
    const QImage image = test::render(
        QSize(60, 60), [&](GraphicsContext& gc) { crop.drawContentsInView(gc, nullptr); });
    // Outside: black at 0.33 alpha; the clear middle stays clear.
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), qRound(0.33 * 255));
    EXPECT_EQ(qAlpha(image.pixel(30, 30)), 0);
    // Bottom-left bracket (y down in the image: rows 46-49 are y 10-14): its white border runs
    // along the outline, its middle is black.
    EXPECT_EQ(image.pixel(10, 49) & 0xffffff, 0xffffffu);
    EXPECT_EQ(image.pixel(11, 47), 0xff000000);
    EXPECT_EQ(image.pixel(20, 47), 0xff000000);
}

} // namespace
} // namespace scrivlet
