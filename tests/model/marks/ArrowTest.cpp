// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ModelConstants.h"
#include "model/helpers/Cursors.h"
#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "platform/drawing/graphics/PathUtils.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/SettingsGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace scrivlet;

namespace {

template <typename T> std::shared_ptr<T> make(Point from, Point to, double size)
{
    auto mark = std::static_pointer_cast<T>(T::descriptor().create(from));
    HandleArray h = mark->handles();
    h[1] = to;
    mark->setHandles(h);
    mark->setSize(size);
    return mark;
}

std::shared_ptr<ArrowNormal> makeArrow(Point tip, Point tail, double size = 1)
{
    return make<ArrowNormal>(tip, tail, size);
}

std::shared_ptr<ArrowLine> makeLine(Point from, Point to, double size = 0)
{
    return make<ArrowLine>(from, to, size);
}

std::vector<Point> outlineOf(const Arrow& mark)
{
    std::vector<Point> points;
    const QPainterPath& path = mark.drawingPath();
    for (int i = 0; i < path.elementCount(); ++i)
        points.push_back(Point::fromQt(path.elementAt(i)));
    return points;
}

void expectNear(Point actual, Point expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The eight corners, in drawing order, then the closing line back to the tip.
void expectOutline(const Arrow& mark, const std::vector<Point>& expected)
{
    const auto points = outlineOf(mark);
    ASSERT_GE(points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        expectNear(points[i], expected[i]);
    }
    for (size_t i = expected.size(); i < points.size(); ++i)
        expectNear(points[i], expected[0]);
}

// Sets the inverted-arrow setting for one test and puts it back afterwards.
class InvertedArrowsSetting {
public:
    explicit InvertedArrowsSetting(bool on)
    {
        UserDefaults::standard().setValue(keys::invertArrow, on);
    }

private:
    test::SettingsGuard m_guard{keys::invertArrow};
};

} // namespace

struct OutlineCase {
    const char* name;
    double size;
    Point tip;
    Point tail;
    std::vector<Point> outline;
};

TEST(ArrowNormalOutline, LongArrowHasFullHeadAndTaperedShaft)
{
    const OutlineCase cases[] = {
        {"size 1 to the right",
         1,
         {100, 100},
         {300, 100},
         {{100, 100},
          {124, 85},
          {124, 97},
          {300, 98.5},
          {300, 100},
          {300, 101.5},
          {124, 103},
          {124, 115}}},
        // The tip below the tail: the head's first corner lies on the +x side.
        {"size 0 upward",
         0,
         {0, 0},
         {0, 100},
         {{0, 0},
          {12, 19.2},
          {2.5, 19.2},
          {1, 100},
          {0, 100},
          {-1, 100},
          {-2.5, 19.2},
          {-12, 19.2}}},
        {"size 2 on a 3-4-5 slope",
         2,
         {0, 0},
         {60, 80},
         {{0, 0},
          {42.24, 16.32},
          {26.64, 28.02},
          {61.6, 78.8},
          {60, 80},
          {58.4, 81.2},
          {19.44, 33.42},
          {3.84, 45.12}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectOutline(*makeArrow(c.tip, c.tail, c.size), c.outline);
    }
}

TEST(ArrowNormalOutline, ArrowShorterThanItsHeadIsTheShrunkenHead)
{
    // Size 1, 12 points long: half of the 24-point head, so the base passes through the tail at
    // half-width 7.5 and the shaft corners stay on the base.
    const auto arrow = makeArrow({0, 0}, {12, 0}, 1);
    expectOutline(
        *arrow,
        {{0, 0}, {12, -7.5}, {12, -1.5}, {12, -0.75}, {12, 0}, {12, 0.75}, {12, 1.5}, {12, 7.5}});
}

TEST(ArrowNormalOutline, ZeroLengthArrowCollapsesToItsPoint)
{
    for (double size : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE(size);
        const auto arrow = makeArrow({40, 30}, {40, 30}, size);
        const auto points = outlineOf(*arrow);
        ASSERT_FALSE(points.empty());
        for (Point p : points)
            EXPECT_EQ(p, Point(40, 30));
        const double margin = 7 + 0.5 * size;
        EXPECT_EQ(arrow->drawingBounds(), Rect(40 - margin, 30 - margin, 2 * margin, 2 * margin));
        // Nothing to grab and nothing to select, and asking does not fail.
        EXPECT_FALSE(arrow->isContentsInRect({0, 0, 100, 100}));
    }
}

TEST(ArrowNormalOutline, SizeRowIsChosenByExactValue)
{
    // Only 0 and 1 have rows of their own: fractional and damaged sizes from a file draw the
    // largest head (24 points half-width) and never read past the table.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> cases[] = {{0, 12},   {1, 15},  {2, 24},     {0.5, 24},
                                               {1.5, 24}, {-1, 24}, {1e300, 24}, {nan, 24}};
    for (auto [size, headHalfWidth] : cases) {
        SCOPED_TRACE(size);
        const auto arrow = makeArrow({0, 0}, {200, 0}, size);
        expectNear(outlineOf(*arrow)[1], {1.6 * headHalfWidth, -headHalfWidth});
    }
}

TEST(ArrowLineGeometry, BandEndsSquareAtBothHandles)
{
    const auto line = makeLine({10, 20}, {10, 50}, 1); // 4 points wide, upward
    expectOutline(*line, {{10, 20}, {8, 20}, {8, 50}, {12, 50}, {12, 20}});

    const auto slanted = makeLine({0, 0}, {30, 40}, 2); // 8 wide: half-width 4 across (0.8, -0.6)
    expectOutline(*slanted, {{0, 0}, {-3.2, 2.4}, {26.8, 42.4}, {33.2, 37.6}, {3.2, -2.4}});

    // Equal ends: the width lies flat through the point.
    const auto dot = makeLine({5, 5}, {5, 5}, 0);
    EXPECT_EQ(PathUtils::controlPointBounds(dot->drawingPath()), Rect(4, 5, 2, 0));
    EXPECT_EQ(dot->drawingBounds(), Rect(-3, -2, 16, 14));
}

TEST(ArrowLineGeometry, StrokeWidthTruncatesTheSize)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> cases[] = {{0, 2},   {1, 4},  {2, 8},     {0.9, 2},
                                               {1.5, 4}, {-3, 2}, {1e300, 8}, {nan, 2}};
    for (auto [size, width] : cases) {
        SCOPED_TRACE(size);
        const auto line = makeLine({0, 0}, {100, 0}, size);
        EXPECT_EQ(line->strokeWidth(), width);
        EXPECT_EQ(PathUtils::controlPointBounds(line->drawingPath()),
                  Rect(0, -width / 2, 100, width));
    }
}

TEST(ArrowGeometry, DrawingBoundsGrowThePathBoundsBySizeMargin)
{
    // Head of a size-2 arrow: 38.4 long, 24 half-wide; the margin is 7 + 2/2 = 8.
    EXPECT_EQ(makeArrow({0, 0}, {200, 0}, 2)->drawingBounds(), Rect(-8, -32, 216, 64));
    EXPECT_EQ(makeLine({0, 0}, {100, 0}, 0)->drawingBounds(), Rect(-7, -8, 114, 16));
}

TEST(ArrowGeometry, ChangesOfSizeAndHandlesRebuildThePaths)
{
    const auto arrow = makeArrow({0, 0}, {200, 0}, 1);
    expectNear(outlineOf(*arrow)[1], {24, -15});
    const Rect hitBefore = PathUtils::controlPointBounds(arrow->hitTestPath());

    arrow->setSize(2);
    expectNear(outlineOf(*arrow)[1], {38.4, -24});
    EXPECT_EQ(arrow->drawingBounds(), Rect(-8, -32, 216, 64));
    EXPECT_GT(PathUtils::controlPointBounds(arrow->hitTestPath()).height(), hitBefore.height());

    // The hit path built before a move follows the move.
    EXPECT_TRUE(arrow->isContentsUnderPoint({-4, 0}));
    arrow->translateWithDelta({10, 5}, {});
    expectNear(outlineOf(*arrow)[0], {10, 5});
    expectNear(outlineOf(*arrow)[4], {210, 5});
    EXPECT_FALSE(arrow->isContentsUnderPoint({-4, 0}));
    EXPECT_TRUE(arrow->isContentsUnderPoint({6, 5}));

    arrow->scaleTo(0.5);
    EXPECT_EQ(arrow->handles()[0], Point(5, 2.5));
    EXPECT_EQ(arrow->handles()[1], Point(105, 2.5));
    expectNear(outlineOf(*arrow)[4], {105, 2.5});
}

TEST(ArrowGeometry, TranslateMovesBothEndsOnly)
{
    const auto line = makeLine({0, 0}, {10, 0});
    HandleArray h = line->handles();
    h[2] = {77, 88}; // entries past the two ends are carried along untouched
    line->setHandles(h);
    line->translateWithDelta({3, -4}, {1000, 1000});
    EXPECT_EQ(line->handles()[0], Point(3, -4));
    EXPECT_EQ(line->handles()[1], Point(13, -4));
    EXPECT_EQ(line->handles()[2], Point(77, 88));
}

TEST(ArrowNormalInversion, SettingPutsTheTipWhereTheDragEnds)
{
    struct Case {
        bool inverted{};
        Point tip;
        Point tail;
    };
    const Case cases[] = {{false, {10, 10}, {100, 10}}, {true, {100, 10}, {10, 10}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inverted);
        InvertedArrowsSetting setting(c.inverted);
        // As the canvas makes it: created at the mouse-down point, then handle 1 dragged.
        auto arrow =
            std::static_pointer_cast<ArrowNormal>(ArrowNormal::descriptor().create({10, 10}));
        const int handle = arrow->creationSizingHandle();
        EXPECT_EQ(arrow->resizeByMovingHandle(handle, {90, 0}, {100, 10}), handle);
        EXPECT_EQ(arrow->isInverted(), c.inverted);
        const auto points = outlineOf(*arrow);
        expectNear(points[0], c.tip);
        expectNear(points[4], c.tail);
    }
}

TEST(ArrowNormalInversion, SettingIsReadOnlyAtCreation)
{
    std::shared_ptr<ArrowNormal> arrow;
    {
        InvertedArrowsSetting setting(true);
        arrow = makeArrow({0, 0}, {100, 0});
    }
    // The setting is gone now; the arrow keeps its tip at handle 1 through later changes.
    arrow->setSize(2);
    expectNear(outlineOf(*arrow)[0], {100, 0});
    EXPECT_FALSE(makeArrow({0, 0}, {100, 0})->isInverted());
}

// The modifiers a drag event reports with Shift held, and with nothing held.
const Qt::KeyboardModifiers shift(Qt::ShiftModifier);
const Qt::KeyboardModifiers none;

TEST(ArrowDrag, ShiftSnapsTheMovedEndToEightDirectionsAtTheMouseDistance)
{
    struct Case {
        int handle{};
        Point fixed;
        Point mouse;
        Point expected;
    };
    const double r136 = std::sqrt(136.0) / std::sqrt(2.0);
    const Case cases[] = {
        {1, {0, 0}, {10, 3}, {std::sqrt(109.0), 0}},
        {1, {0, 0}, {10, 6}, {r136, r136}},
        {1, {0, 0}, {10, -1}, {std::sqrt(101.0), 0}}, // 354 degrees rounds to 360: east
        {1, {0, 0}, {-3, 10}, {0, std::sqrt(109.0)}},
        {1, {0, 0}, {-10, -6}, {-r136, -r136}},
        {1, {0, 0}, {0, 0}, {0, 0}}, // on the fixed end: stays there
        // Dragging the tip snaps about the tail.
        {0, {100, 100}, {90, 103}, {100 - std::sqrt(109.0), 100}},
        {0, {100, 100}, {106, 90}, {100 + r136, 100 - r136}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "handle " << c.handle << " to " << c.mouse.x << "," << c.mouse.y);
        const int other = 1 - c.handle;
        auto line = makeLine(c.fixed, c.fixed);
        HandleArray h = line->handles();
        h[size_t(other)] = c.fixed;
        h[5] = {-1, -2};
        line->setHandles(h);

        EXPECT_EQ(line->resizeByMovingHandle(c.handle, {123, 456}, c.mouse, shift), c.handle);
        expectNear(line->handles()[size_t(c.handle)], c.expected, 1e-12);
        EXPECT_EQ(line->handles()[size_t(other)], c.fixed);
        EXPECT_EQ(line->handles()[5], Point(-1, -2));

        EXPECT_EQ(line->resizeByMovingHandle(c.handle, {}, c.mouse, none), c.handle);
        EXPECT_EQ(line->handles()[size_t(c.handle)], c.mouse);
    }
}

TEST(ArrowDrag, ShiftIsReadAtEachMoveOfADrag)
{
    auto arrow = makeArrow({0, 0}, {0, 0});
    arrow->resizeByMovingHandle(1, {}, {10, 3}, none);
    EXPECT_EQ(arrow->handles()[1], Point(10, 3));
    arrow->resizeByMovingHandle(1, {}, {10, 3}, shift); // pressed in the middle of the drag
    expectNear(arrow->handles()[1], {std::sqrt(109.0), 0}, 1e-12);
    arrow->resizeByMovingHandle(1, {}, {10, 3}, none);
    EXPECT_EQ(arrow->handles()[1], Point(10, 3));
}

TEST(ArrowCreation, KeptOnlyWhenLongerThanSevenPoints)
{
    const std::pair<Point, bool> cases[] = {
        {{0, 0}, false}, {{7, 0}, false}, {{7.01, 0}, true}, {{0, -7}, false}, {{5, 5}, true}};
    for (auto [end, kept] : cases) {
        SCOPED_TRACE(testing::Message() << end.x << "," << end.y);
        EXPECT_EQ(makeArrow({0, 0}, end)->didGetCreated(), kept);
        EXPECT_EQ(makeLine({0, 0}, end)->didGetCreated(), kept);
    }
}

TEST(ArrowHitTest, LineBandReachesFivePointsBeyondItsOutline)
{
    // A 2-point band along y = 0 from x = 0 to 100: its outline is y = +-1, x = 0 and x = 100.
    const auto line = makeLine({0, 0}, {100, 0}, 0);
    const std::pair<Point, bool> cases[] = {
        {{50, 0}, true},   {{50, 5}, true},   {{50, 7}, false},   {{50, -5}, true},
        {{50, -7}, false}, {{-4, 0}, true},   {{-6, 0}, false},   {{104, 0}, true},
        {{106, 0}, false}, {{-4, 5.5}, true}, {{-6, 5.5}, false},
    };
    for (auto [p, hit] : cases)
        EXPECT_EQ(line->isContentsUnderPoint(p), hit) << p.x << "," << p.y;

    // The band stays 10 wide around a wide line too (4 beside the outline hits, 6 does not).
    const auto wide = makeLine({0, 0}, {100, 0}, 2);
    EXPECT_TRUE(wide->isContentsUnderPoint({50, 8}));
    EXPECT_FALSE(wide->isContentsUnderPoint({50, 10}));
}

TEST(ArrowHitTest, WideHeadHitsAnywhereInside)
{
    // Size-2 arrow along +x: head from the tip to x = 38.4, 24 half-wide.
    const auto arrow = makeArrow({0, 0}, {200, 0}, 2);
    const Point insideHead(28, 10); // more than 5 points from every edge of the outline
    EXPECT_FALSE(PathUtils::containsNonZero(arrow->hitTestPath(), insideHead));
    EXPECT_TRUE(arrow->isContentsUnderPoint(insideHead));
    EXPECT_TRUE(arrow->isContentsUnderPoint({199, 5}));  // beside the tail end
    EXPECT_FALSE(arrow->isContentsUnderPoint({150, 9})); // over 5 beside the shaft
    EXPECT_FALSE(arrow->isContentsUnderPoint({60, 20})); // behind the head
    EXPECT_TRUE(arrow->isContentsUnderPoint({-4, 0}));   // just before the tip

    GraphicList marks{arrow};
    int handle = 7;
    EXPECT_EQ(Graphic::graphicUnderPoint(insideHead, &handle, marks), arrow);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(Graphic::graphicUnderPoint({200, 0}, &handle, marks), arrow);
    EXPECT_EQ(handle, 1);
}

TEST(ArrowHitTest, RectangleMustReachTheHitBand)
{
    const auto line = makeLine({0, 0}, {100, 0}, 0);
    const std::pair<Rect, bool> cases[] = {
        {{40, 5, 10, 10}, true},     {{40, 7, 10, 10}, false}, {{-20, -20, 200, 40}, true},
        {{200, 200, 10, 10}, false}, {{104, -1, 5, 2}, true},  {{106, -1, 5, 2}, false},
    };
    for (auto [r, in] : cases)
        EXPECT_EQ(line->isContentsInRect(r), in) << r.minX() << "," << r.minY();
}

TEST(ArrowCreation, NewMarkStartsWithBothEndsAtThePoint)
{
    for (const GraphicClass* cls : {&ArrowNormal::descriptor(), &ArrowLine::descriptor()}) {
        SCOPED_TRACE(cls->name.toStdString());
        const auto made = cls->create({4, 5});
        EXPECT_EQ(&made->graphicClass(), cls);
        EXPECT_EQ(made->handles()[0], Point(4, 5));
        EXPECT_EQ(made->handles()[1], Point(4, 5));
        EXPECT_FALSE(made->cursorForHandle(-2));
    }
}
