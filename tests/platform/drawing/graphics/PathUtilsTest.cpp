// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/PathUtils.h"

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// Builds an open path of straight lines through the given points in order. It expects at least one
// point, because the first is read before the loop.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.moveTo(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        path.lineTo(*it);
    return path;
}

// A control point recovered from a curve carries rounding from the arithmetic that stored it.
void expectNear(const Rect& actual, const Rect& expected)
{
    // Each edge of the box is allowed 1e-9 of slack. That forgives only rounding and is far below
    // the whole-unit differences these bounds are meant to show.
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

} // namespace

// One stroking case is always stroked two units wide. Every point in `inside` must fall within the
// outline and every point in `outside` must not; `name` becomes the test's suffix.
struct StrokeCase {
    const char* name;
    QPainterPath path;
    LineCap cap;
    LineJoin join;
    // This is handed to strokedPath as the ratio of miter length to line width.
    double miterLimit;
    std::vector<Point> inside;
    std::vector<Point> outside;
};

class StrokedPath : public testing::TestWithParam<StrokeCase> {};

TEST_P(StrokedPath, OutlineHoldsExactlyTheStroke)
{
    const StrokeCase& c = GetParam();
    // A width of 2 puts each side one unit from the centreline. So on the segment, (5,-0.9) is
    // inside and (5,1.1) is outside.
    const QPainterPath outline = PathUtils::strokedPath(c.path, 2, c.cap, c.join, c.miterLimit);
    // The rule is checked on its own because containsNonZero below ignores it, so the point checks
    // alone would pass an odd-even outline too.
    EXPECT_EQ(outline.fillRule(), Qt::WindingFill);
    for (const Point p : c.inside)
        EXPECT_TRUE(PathUtils::containsNonZero(outline, p)) << p.x << "," << p.y;
    for (const Point p : c.outside)
        EXPECT_FALSE(PathUtils::containsNonZero(outline, p)) << p.x << "," << p.y;
}

// A line from (0,0) to (10,0), two units wide, and a right-angle corner at (10,0) whose miter tip
// is (11,-1). A right angle's miter is √2 line widths long, so a PostScript limit of 1.5 keeps
// it and 1.3 turns it into a bevel; a limit handed to Qt unhalved would keep both.
const QPainterPath segment = polyline({{0, 0}, {10, 0}});
// The bevel across this corner runs from (11,0) to (10,-1), along x − y = 11. So (10.4,-0.4),
// where x − y is 10.8, is inside, and (10.9,-0.9), where it is 11.8, is outside.
const QPainterPath corner = polyline({{0, 0}, {10, 0}, {10, 10}});

// Square caps reach one unit past each end, so points 0.9 beyond are inside and 1.1 beyond are
// outside. Round caps and the round join are unit circles. About (10,0), (10.6,0.6) lies 0.85 away
// and is inside, while (10.8,0.8) lies 1.13 away and is outside.
INSTANTIATE_TEST_SUITE_P(Styles, StrokedPath,
                         testing::Values(StrokeCase{"ButtEndsFlush",
                                                    segment,
                                                    LineCap::Butt,
                                                    LineJoin::Miter,
                                                    10,
                                                    {{0.1, 0}, {9.9, 0.9}, {5, -0.9}},
                                                    {{-0.1, 0}, {10.1, 0}, {5, 1.1}}},
                                         StrokeCase{"SquareReachesHalfAWidth",
                                                    segment,
                                                    LineCap::Square,
                                                    LineJoin::Miter,
                                                    10,
                                                    {{-0.9, 0.9}, {10.9, -0.9}},
                                                    {{-1.1, 0}, {11.1, 0}}},
                                         StrokeCase{"RoundIsRound",
                                                    segment,
                                                    LineCap::Round,
                                                    LineJoin::Miter,
                                                    10,
                                                    {{-0.9, 0}, {10.6, 0.6}},
                                                    {{-0.9, 0.9}, {10.8, 0.8}}},
                                         StrokeCase{"MiterWithinLimit",
                                                    corner,
                                                    LineCap::Butt,
                                                    LineJoin::Miter,
                                                    1.5,
                                                    {{10.9, -0.9}},
                                                    {{11.1, -1.1}}},
                                         StrokeCase{"MiterPastLimitBevels",
                                                    corner,
                                                    LineCap::Butt,
                                                    LineJoin::Miter,
                                                    1.3,
                                                    {{10.4, -0.4}},
                                                    {{10.9, -0.9}}},
                                         StrokeCase{"BevelCutsTheCorner",
                                                    corner,
                                                    LineCap::Butt,
                                                    LineJoin::Bevel,
                                                    10,
                                                    {{10.4, -0.4}},
                                                    {{10.9, -0.9}}},
                                         StrokeCase{"RoundJoin",
                                                    corner,
                                                    LineCap::Butt,
                                                    LineJoin::Round,
                                                    10,
                                                    {{10.6, -0.6}},
                                                    {{10.9, -0.9}}}),
                         [](const testing::TestParamInfo<StrokeCase>& info) {
                             // Each case's name becomes the test's suffix, so names must stay
                             // unique and contain only letters, digits and underscores.
                             return info.param.name;
                         });

// A width of zero or below must give an empty path, even with round caps and joins that could
// otherwise add area.
TEST(PathUtils, NonPositiveWidthOutlinesNothing)
{
    EXPECT_TRUE(PathUtils::strokedPath(segment, 0, LineCap::Round, LineJoin::Round, 10).isEmpty());
    EXPECT_TRUE(PathUtils::strokedPath(segment, -2, LineCap::Round, LineJoin::Round, 10).isEmpty());
}

TEST(PathUtils, ContainsNonZeroIgnoresThePathsOwnRule)
{
    // addRect winds both squares the same way, so the winding number at (5,5) is 2. That is even
    // and so outside under odd-even, but non-zero and so inside here.
    QPainterPath nested;
    nested.addRect(QRectF(0, 0, 10, 10));
    nested.addRect(QRectF(3, 3, 4, 4));
    nested.setFillRule(Qt::OddEvenFill);
    EXPECT_FALSE(nested.contains(QPointF(5, 5)));
    EXPECT_TRUE(PathUtils::containsNonZero(nested, {5, 5}));
    EXPECT_TRUE(PathUtils::containsNonZero(nested, {1, 1}));
    EXPECT_FALSE(PathUtils::containsNonZero(nested, {11, 5}));
    // The rule is read back afterwards to show the query leaves the caller's path as it was.
    EXPECT_EQ(nested.fillRule(), Qt::OddEvenFill);
}

TEST(PathUtils, ControlPointBoundsIncludeEveryControlPoint)
{
    QPainterPath quad;
    quad.moveTo(0, 0);
    // The curve itself only rises to y = 5, but its control point at (5,10) pushes the box's
    // height to 10.
    quad.quadTo(5, 10, 10, 0);
    // Qt holds a quadratic as a cubic, so the control point comes back through arithmetic and is
    // compared with slack.
    expectNear(PathUtils::controlPointBounds(quad), Rect(0, 0, 10, 10));

    QPainterPath cubic;
    cubic.moveTo(1, 1);
    // The points (1,1), (2,8), (8,-4) and (10,2) span x 1 to 10 and y -4 to 8, giving width 9 and
    // height 12. A cubic's points are stored as given, so the comparison is exact.
    cubic.cubicTo(2, 8, 8, -4, 10, 2);
    EXPECT_EQ(PathUtils::controlPointBounds(cubic), Rect(1, -4, 9, 12));

    // A quadratic after other segments, at other coordinates.
    QPainterPath mixed = polyline({{-3, 2}, {4, 2}});
    // With (-3,2), (4,2), (20,-6) and (6,5), x runs from -3 to 20 and y from -6 to 5, giving width
    // 23 and height 11.
    mixed.quadTo(20, -6, 6, 5);
    expectNear(PathUtils::controlPointBounds(mixed), Rect(-3, -6, 23, 11));

    // An empty path has no points and must give an empty rectangle.
    EXPECT_EQ(PathUtils::controlPointBounds(QPainterPath()), Rect());
}
