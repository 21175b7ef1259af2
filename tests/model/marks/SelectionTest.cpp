// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/Selection.h"
#include "model/helpers/Cursors.h"
#include "platform/base/core/IndexSet.h"
#include "platform/base/core/MapUtils.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace scrivlet;

TEST(Selection, RectFollowsTheEndPointOnly)
{
    Selection s;
    s.setStartPoint({50, 40});
    EXPECT_EQ(s.rect(), Rect());
    s.setEndPoint({10, 90});
    // The rectangle spans from the smaller to the larger coordinate of the two points: x 10 to 50
    // and y 40 to 90 give (10, 40, 40, 50).
    EXPECT_EQ(s.rect(), Rect(10, 40, 40, 50));
    s.setEndPoint({50, 40});
    EXPECT_EQ(s.rect(), Rect(50, 40, 0, 0));
    // rect is only recomputed by setEndPoint, so a new start point leaves it unchanged.
    s.setStartPoint({0, 0}); // not recomputed until the next end point
    EXPECT_EQ(s.rect(), Rect(50, 40, 0, 0));
}

TEST(Selection, DestructionIsLogged)
{
    test::LogCapture log;
    {
        Selection s;
    }
    ASSERT_EQ(log.lines().size(), 1u);
    // The one line names the class and is followed by the object's address.
    EXPECT_TRUE(log.lines()[0].text.startsWith("dealloc: Selection(0x"));
}

TEST(Helpers, ColourLightness)
{
    // luma weighs red 0.2126 and green 0.7152: orange is 0.2126 + 0.5 x 0.7152 = 0.5702, which
    // isLight still calls dark while green at 0.7152 is light.
    const std::tuple<Color, double, bool> cases[] = {
        {Color::rgb(1, 1, 1), 1.0, true},       {Color::rgb(0, 0, 0), 0.0, false},
        {Color::rgb(0, 1, 0), 0.7152, true},    {Color::rgb(1, 0, 0), 0.2126, false},
        {Color::rgb(1, 0.5, 0), 0.5702, false}, // orange counts as dark
    };
    for (const auto& [c, luma, light] : cases) {
        EXPECT_NEAR(c.luma(), luma, 1e-12);
        EXPECT_EQ(c.isLight(), light);
    }
}

TEST(Helpers, SmallCollections)
{
    const Value::Map m{{"a", 1}, {"b", 2}};
    // Only keys present in both the map and the list are copied; with none in common the result is
    // empty.
    EXPECT_TRUE(dictionaryCopyingKeys(m, {"x", "y"}).empty());
    EXPECT_EQ(dictionaryCopyingKeys(m, {"b", "x"}), (Value::Map{{"b", 2}}));
    const IndexSet s{1, 4};
    // Adding an index the set already holds gives an equal set.
    EXPECT_EQ(s.byAdding(4), s);
    EXPECT_EQ(s.byAdding(2), (IndexSet{1, 2, 4}));
}

TEST(Helpers, ResizeCursorsKeepTheirRoles)
{
    const Cursors& c = Cursors::sharedInstance();
    // Every call hands back the same object.
    EXPECT_EQ(&c, &Cursors::sharedInstance());
    EXPECT_EQ(c.resize().shape(), Qt::SizeAllCursor);
    EXPECT_EQ(c.resizeTopBottom().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(c.resizeLeftRight().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(c.resizeTopLeftBottomRight().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(c.resizeTopRightBottomLeft().shape(), Qt::SizeBDiagCursor);
}
