// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/geometry/Rect.h"
#include "platform/base/geometry/AffineTransform.h"

#include <gtest/gtest.h>

using namespace scrivlet;

// Rect takes x, y, width, height, so this spans x 10 up to 40 and y 20 up to 60; the origin counts
// as inside, the far edges don't, and a rectangle of zero width contains nothing, not even points
// on its own edge.
TEST(Rect, ContainmentIsHalfOpen)
{
    const Rect r(10, 20, 30, 40);
    EXPECT_TRUE(r.contains(Point(10, 20)));
    EXPECT_FALSE(r.contains(Point(40, 30)));
    EXPECT_FALSE(r.contains(Point(20, 60)));
    EXPECT_TRUE(r.contains(Point(39.999, 59.999)));
    EXPECT_FALSE(Rect(5, 5, 0, 10).contains(Point(5, 6)));
}

TEST(Rect, NegativeSizesReadStandardised)
{
    // A negative size counts back from the origin: x runs from 40 back to 10 and y from 60 back to
    // 20, and containment and maxX read it as the standardised rectangle would.
    const Rect r(40, 60, -30, -40);
    EXPECT_EQ(r.standardized(), Rect(10, 20, 30, 40));
    EXPECT_TRUE(r.contains(Point(10, 20)));
    EXPECT_EQ(r.maxX(), 40);
}

TEST(Rect, IntersectionOfTouchingOrDisjointIsZero)
{
    // These two only share the edge at x 10, so they have no area in common and give the default
    // Rect.
    EXPECT_EQ(Rect(0, 0, 10, 10).intersected(Rect(10, 0, 5, 5)), Rect());
    EXPECT_EQ(Rect(0, 0, 10, 10).intersected(Rect(20, 20, 5, 5)), Rect());
    EXPECT_FALSE(Rect(0, 0, 10, 10).intersects(Rect(10, 0, 5, 5)));
    // The overlap of x 0..10 with 5..15 and of y 0..10 with -5..5 is x 5..10, y 0..5.
    EXPECT_EQ(Rect(0, 0, 10, 10).intersected(Rect(5, -5, 10, 10)), Rect(5, 0, 5, 5));
    EXPECT_FALSE(Rect(0, 0, 0, 10).intersects(Rect(-5, -5, 20, 20)));
}

TEST(Rect, UnionSkipsEmptyRectangles)
{
    // The default Rect is empty and is skipped instead of stretching the union back to the origin.
    EXPECT_EQ(Rect().united(Rect(5, 5, 1, 1)), Rect(5, 5, 1, 1));
    EXPECT_EQ(Rect(0, 0, 1, 1).united(Rect(5, 5, 1, 1)), Rect(0, 0, 6, 6));
}

TEST(Rect, InsetGrowsWithNegativeValues)
{
    EXPECT_EQ(Rect(10, 10, 20, 20).insetBy(-5, -5), Rect(5, 5, 30, 30));
    // integral floors the low edges and ceils the high ones: x 0.2..1.2 becomes 0..2, and y
    // 0.5..1.5 becomes 0..2.
    EXPECT_EQ(Rect(0.2, 0.5, 1, 1).integral(), Rect(0, 0, 2, 2));
}

TEST(AffineTransform, StepsApplyToThePointInReverseOrder)
{
    // translate then rotate then scale, as a drawing routine would write it: the point is first
    // scaled, then rotated, then translated.
    AffineTransform t;
    t.translate(10, 0).rotate(90).scale(2, 2);
    // The point (1, 0) is scaled to (2, 0), turned a quarter to (0, 2), then moved to (10, 2).
    const Point p = t.map({1, 0});
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, 2, 1e-12);
    EXPECT_EQ(Point::fromQt(t.toQt().map(QPointF(1, 0))).x, p.x);
}
