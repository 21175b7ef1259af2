// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/RectangleHandles.h"
#include "model/helpers/Cursors.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

using namespace scrivlet;

namespace {

// Corners 0-3 of the rectangle (x0, y0)-(x1, y1) in the handle layout; entry 5 carries a marker
// that no resize may touch.
HandleArray corners(double x0, double y0, double x1, double y1)
{
    // Entry 4 keeps its default, which the translate test expects to be Point(). Order with y up:
    // 0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left.
    HandleArray h;
    h[0] = {x0, y0};
    h[1] = {x1, y0};
    h[2] = {x1, y1};
    h[3] = {x0, y1};
    h[5] = {-99, 99};
    return h;
}

} // namespace

// One drag step: the handles before it, the index dragged, the move, the four corners expected
// after it and the index resize must answer for the dragged corner.
struct ResizeCase {
    const char* name{};
    HandleArray start;
    int handle{};
    Point delta;
    std::array<Point, 4> expected;
    int answered{};
};

TEST(RectangleHandlesResize, MovesFlipsAndHandsOverTheDraggedCorner)
{
    const HandleArray square = corners(0, 0, 10, 10);
    // Worked case two: handle 2 at (10, 10) moved by (-15, 0) lands at (-5, 10), left of the left
    // side at x 0. The sides swap to x -5 to 0 and the dragged point is now the top-left, index 3.
    const ResizeCase cases[] = {
        {"top-right corner within the square",
         square,
         2,
         {3, -4},
         {{{0, 0}, {13, 0}, {13, 6}, {0, 6}}},
         2},
        {"top-right dragged across the left side",
         square,
         2,
         {-15, 0},
         {{{-5, 0}, {0, 0}, {0, 10}, {-5, 10}}},
         3},
        {"bottom-left dragged above the top",
         square,
         0,
         {0, 15},
         {{{0, 10}, {10, 10}, {10, 15}, {0, 15}}},
         3},
        {"bottom-left dragged across the right side",
         square,
         0,
         {15, 0},
         {{{10, 0}, {15, 0}, {15, 10}, {10, 10}}},
         1},
        {"top-right dragged across both sides",
         square,
         2,
         {-15, -15},
         {{{-5, -5}, {0, -5}, {0, 0}, {-5, 0}}},
         0},
        {"top-left dragged across both sides",
         square,
         3,
         {12, -12},
         {{{10, -2}, {12, -2}, {12, 0}, {10, 0}}},
         1},
        {"bottom-right dragged across both sides",
         square,
         1,
         {-13, 14},
         {{{-3, 10}, {0, 10}, {0, 14}, {-3, 14}}},
         3},
        // A new mark starts as a point; pulling towards the lower left turns it over twice.
        {"creation drag to the lower left",
         corners(5, 5, 5, 5),
         2,
         {-3, -4},
         {{{2, 1}, {5, 1}, {5, 5}, {2, 5}}},
         0},
        {"creation drag to the upper right",
         corners(5, 5, 5, 5),
         2,
         {3, 4},
         {{{5, 5}, {8, 5}, {8, 9}, {5, 9}}},
         2},
        // Equal sides do not flip; one point further does.
        {"right side onto the left", square, 1, {-10, 0}, {{{0, 0}, {0, 0}, {0, 10}, {0, 10}}}, 1},
        {"right side one past the left",
         square,
         1,
         {-11, 0},
         {{{-1, 0}, {0, 0}, {0, 10}, {-1, 10}}},
         0},
        {"top side onto the bottom", square, 3, {0, -10}, {{{0, 0}, {10, 0}, {10, 0}, {0, 0}}}, 3},
        {"top side one past the bottom",
         square,
         3,
         {0, -11},
         {{{0, -1}, {10, -1}, {10, 0}, {0, 0}}},
         0},
        // The body is no corner: nothing moves and the index comes back as it was.
        {"body", square, -1, {7, 7}, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, -1},
        {"index past the corners", square, 4, {7, 7}, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 4},
    };
    // Each case starts from its own copy of the start handles, and every entry from 4 up must come
    // back exactly as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandleArray h = c.start;
        EXPECT_EQ(RectangleHandles::resize(h, c.handle, c.delta), c.answered);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(h[i], c.expected[i]) << "handle " << i;
        for (size_t i = 4; i < HandleArray::capacity; ++i)
            EXPECT_EQ(h[i], c.start[i]) << "unused entry " << i;
    }
}

TEST(RectangleHandlesResize, DraggingTheAnsweredHandleFollowsTheMouse)
{
    // The canvas keeps dragging whatever index each step answers: the corner under the mouse
    // must end where the mouse is, whichever way the drag turned the rectangle over.
    HandleArray h = corners(20, 20, 20, 20);
    // The drag starts on handle 2, the handle a new mark is sized by.
    int dragged = 2;
    Point mouse(20, 20);
    const Point steps[] = {{-5, 3}, {-5, -10}, {12, -2}, {20, 30}, {-40, -1}};
    // First step traced: the point (20, 20) dragged by (-5, 3) moves its x left of 20, so the
    // corner under the mouse becomes handle 3 at (15, 23), with handle 0 at (15, 20) and handle 2
    // at (20, 23).
    for (Point step : steps) {
        mouse += step;
        dragged = RectangleHandles::resize(h, dragged, step);
        ASSERT_GE(dragged, 0);
        ASSERT_LT(dragged, 4);
        EXPECT_EQ(h[size_t(dragged)], mouse);
        // Over all five steps the start point (20, 20) stays the fixed opposite corner: handle 0
        // is always the low corner and handle 2 the high one.
        EXPECT_EQ(h[0], Point(std::min(20.0, mouse.x), std::min(20.0, mouse.y)));
        EXPECT_EQ(h[2], Point(std::max(20.0, mouse.x), std::max(20.0, mouse.y)));
    }
}

TEST(RectangleHandlesGeometry, TranslateMovesTheFourCornersOnly)
{
    // translated returns a moved copy: only entries 0 to 3 shift, entry 4 stays Point() and the
    // marker in entry 5 is untouched.
    const HandleArray h = RectangleHandles::translated(corners(0, 0, 10, 10), {3, -4});
    EXPECT_EQ(h[0], Point(3, -4));
    EXPECT_EQ(h[1], Point(13, -4));
    EXPECT_EQ(h[2], Point(13, 6));
    EXPECT_EQ(h[3], Point(3, 6));
    EXPECT_EQ(h[4], Point());
    EXPECT_EQ(h[5], Point(-99, 99));
}

TEST(RectangleHandlesGeometry, OutlineSpansFromHandleZero)
{
    // The outline takes handle 0 as its origin and its size from handle 2: (12 - 2, 8 - 3) = (10,
    // 5).
    EXPECT_EQ(RectangleHandles::outline(corners(2, 3, 12, 8)), Rect(2, 3, 10, 5));
}

TEST(RectangleHandlesCreation, AreaMustExceedFifteenWithZeroSidesCountingAsOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 9 x 9 rectangles aside, the limit is strict: 15 x 1 is exactly 15 and is dropped. A zero
    // side counts as one, so 20 x 0 is 20 and kept, 0 x 15 is 15 and dropped, 0 x 16 is 16 and
    // kept. A NaN width is never kept.
    const std::pair<Rect, bool> cases[] = {
        {{0, 0, 3, 5}, false},  {{0, 0, 4, 4}, true},    {{0, 0, 20, 0}, true},
        {{0, 0, 0, 0}, false},  {{0, 0, 0, 15}, false},  {{0, 0, 0, 16}, true},
        {{9, 9, 15, 1}, false}, {{0, 0, 0.5, 40}, true}, {{0, 0, nan, 40}, false},
    };
    for (const auto& [bounds, kept] : cases) {
        SCOPED_TRACE(testing::Message() << bounds.width() << " x " << bounds.height());
        EXPECT_EQ(RectangleHandles::isLargeEnoughToKeep(bounds), kept);
    }
}

TEST(RectangleHandlesCursor, DiagonalsOverCornersAndOpenHandOverTheBody)
{
    const Cursors& cursors = Cursors::sharedInstance();
    // An absent cursor is mapped to BlankCursor so every case compares as a shape.
    const auto shapeOf = [](int handle) {
        const auto c = RectangleHandles::cursorForHandle(handle);
        return c ? c->shape() : Qt::BlankCursor; // Blank stands for "no cursor" here
    };
    // The body (-1) gets the open hand; 0 and 2 share one diagonal, 1 and 3 the other; indexes
    // outside -1 to 3 get no cursor.
    EXPECT_EQ(shapeOf(-1), Qt::OpenHandCursor);
    EXPECT_EQ(shapeOf(0), cursors.resizeTopRightBottomLeft().shape());
    EXPECT_EQ(shapeOf(2), cursors.resizeTopRightBottomLeft().shape());
    EXPECT_EQ(shapeOf(1), cursors.resizeTopLeftBottomRight().shape());
    EXPECT_EQ(shapeOf(3), cursors.resizeTopLeftBottomRight().shape());
    EXPECT_EQ(shapeOf(4), Qt::BlankCursor);
    EXPECT_EQ(shapeOf(-2), Qt::BlankCursor);
}
