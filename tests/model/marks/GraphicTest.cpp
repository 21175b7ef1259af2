// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ModelConstants.h"
#include "model/marks/CHelpers.h"
#include "platform/formats/archive/LegacyColorCodec.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/ProbeMark.h"
#include "support/SettingsGuard.h"

#include <QPainterPath>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivlet;
using scrivlet::test::ProbeMark;

namespace {

// Builds a list with one mark per given z value, each a 10-point square placed 20 points to the
// right of the previous one so that no two overlap; list order follows the initializer list.
GraphicList marksWithZ(std::initializer_list<int> zs)
{
    GraphicList list;
    double x = 0;
    for (int z : zs) {
        list.push_back(ProbeMark::make({x, 0}, {x + 10, 10}, z));
        x += 20;
    }
    return list;
}

} // namespace

// One z-order case: the z values already in the list, the z of the new mark, and the index it
// should be inserted at.
struct ZCase {
    std::initializer_list<int> existing;
    int z{};
    size_t expected{};
};

TEST(GraphicZOrder, NewMarkGoesAboveItsClass)
{
    // A new mark goes just after the last mark of its own z and before any higher z: with {1, 2,
    // 3, 3, 4}, z 3 lands at 4, after the second 3 and before the 4. With {3, 3, 4}, z 2 lands at
    // 0, and an empty list always answers 0.
    const ZCase cases[] = {
        {{1, 2, 3, 3, 4}, 3, 4}, {{1, 2, 3, 3, 4}, 1, 1}, {{}, 4, 0},
        {{3, 3, 4}, 2, 0},       {{1, 1}, 4, 2},
    };
    for (const auto& c : cases) {
        const auto list = marksWithZ(c.existing);
        const auto mark = ProbeMark::make({0, 0}, {1, 1}, c.z);
        EXPECT_EQ(mark->proposedIndexInGraphics(list), c.expected) << "z " << c.z;
    }
}

// A mark already in the list is judged as if removed: list[2] leaves {1, 2, 3, 4}, where the z-3
// class ends at index 2, so it answers 3.
TEST(GraphicZOrder, MarkAlreadyPresentAnswersItsIndexOnceTakenOut)
{
    auto list = marksWithZ({1, 2, 3, 3, 4});
    EXPECT_EQ(list[2]->proposedIndexInGraphics(list), 3u);
    EXPECT_EQ(list[3]->proposedIndexInGraphics(list), 3u); // last of its class: its own index
    EXPECT_EQ(list[0]->proposedIndexInGraphics(list), 0u);
    EXPECT_EQ(list[4]->proposedIndexInGraphics(list), 4u);
    // indexInGraphics reports the position as it stands and gives nullopt for a mark that is not
    // in the list.
    EXPECT_EQ(list[2]->indexInGraphics(list), 2u);
    EXPECT_EQ(ProbeMark::make({0, 0}, {1, 1})->indexInGraphics(list), std::nullopt);
}

// Both bodies cover (75, 75); the later mark in the list wins, and a body hit rather than a handle
// hit sets the out value to -1.
TEST(GraphicHitTest, LaterMarkWinsWhereTwoOverlap)
{
    GraphicList list{ProbeMark::make({0, 0}, {100, 100}), ProbeMark::make({50, 50}, {150, 150})};
    int handle = 42;
    EXPECT_EQ(Graphic::graphicUnderPoint({75, 75}, &handle, list), list[1]);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(Graphic::graphicUnderPoint({25, 25}, &handle, list), list[0]);
}

// Upper's bounds reach left to 27 - 7.5 = 19.5, so p lies inside them, yet the search still falls
// through to lower, whose handle square holds p at 6 points off.
TEST(GraphicHitTest, HandleOfLowerMarkShowsThroughEmptyBoundsOfUpperMark)
{
    // The upper mark's drawing bounds (grown by 7.5) reach the point, but neither its body nor
    // its handles do.
    auto lower = ProbeMark::make({0, 0}, {20, 20});
    auto upper = ProbeMark::make({27, 0}, {60, 20});
    GraphicList list{lower, upper};
    const Point p(26, 20); // 6 points right of lower's handle 1 at (20, 20)
    ASSERT_TRUE(upper->drawingBounds().contains(p));
    int handle = -7;
    EXPECT_EQ(Graphic::graphicUnderPoint(p, &handle, list), lower);
    EXPECT_EQ(handle, 1);
}

// A miss, on an empty list or away from every mark, returns null and leaves the handle out value
// as it was.
TEST(GraphicHitTest, MissLeavesTheOutValueUntouched)
{
    int handle = 5;
    EXPECT_EQ(Graphic::graphicUnderPoint({1, 1}, &handle, {}), nullptr);
    GraphicList list{ProbeMark::make({0, 0}, {10, 10})};
    EXPECT_EQ(Graphic::graphicUnderPoint({500, 500}, &handle, list), nullptr);
    EXPECT_EQ(handle, 5);
}

// The handle square reaches 7 points each way but is half-open: an offset of -7 hits, +7 misses,
// and -7.01 misses.
TEST(GraphicHitTest, HandleSquareIsHalfOpen)
{
    EXPECT_TRUE(Graphic::isHandleAtPoint({10, 10}, {3, 10}));
    EXPECT_FALSE(Graphic::isHandleAtPoint({10, 10}, {17, 10}));
    EXPECT_TRUE(Graphic::isHandleAtPoint({10, 10}, {10, 3}));
    EXPECT_FALSE(Graphic::isHandleAtPoint({10, 10}, {10, 17}));
    EXPECT_FALSE(Graphic::isHandleAtPoint({10, 10}, {2.99, 10}));
}

// Handle 2 is set far from the body, yet handleUnderPoint answers -1 there, while handles 0 and 1
// are found at their ends.
TEST(GraphicHitTest, HiddenHandleIsNeverAnswered)
{
    auto mark = ProbeMark::make({0, 0}, {40, 40});
    HandleArray h = mark->handles();
    h[2] = {100, 100};
    mark->setHandles(h);
    EXPECT_EQ(mark->handleUnderPoint({100, 100}), -1);
    EXPECT_EQ(mark->handleUnderPoint({40, 40}), 1);
    EXPECT_EQ(mark->handleUnderPoint({0, 0}), 0);
}

// Scaling by 0.5 halves handles 0 to 2, including the hidden one, while handle 5 keeps its value.
TEST(GraphicScaling, ScalesUsedHandlesOnly)
{
    auto mark = ProbeMark::make({10, 20}, {30, 40});
    HandleArray h = mark->handles();
    h[2] = {8, 8};
    h[5] = {50, 60};
    mark->setHandles(h);
    mark->scaleTo(0.5);
    EXPECT_EQ(mark->handles()[0], Point(5, 10));
    EXPECT_EQ(mark->handles()[1], Point(15, 20));
    EXPECT_EQ(mark->handles()[2], Point(4, 4)); // hidden handles still move
    EXPECT_EQ(mark->handles()[5], Point(50, 60));
}

// Reading drawingBounds before observing is what lets the change report the old bounds alongside
// the new.
TEST(GraphicObservation, DrawingBoundsAnnouncedWithOldAndNewGeometry)
{
    auto mark = ProbeMark::make({0, 0}, {10, 10});
    mark->setSize(1);
    const Rect before = mark->drawingBounds(); // fills the cache
    std::vector<Change> bounds, contents, handles;
    auto t1 = mark->observe(keys::drawingBounds, [&](const Change& c) { bounds.push_back(c); });
    auto t2 = mark->observe(keys::drawingContents, [&](const Change& c) { contents.push_back(c); });
    auto t3 = mark->observe(keys::handles, [&](const Change& c) { handles.push_back(c); });
    // A move reports exactly one bounds change, shifted by the delta, plus one contents change and
    // one handles change.
    mark->translateWithDelta({5, 0}, {});
    ASSERT_EQ(bounds.size(), 1u);
    EXPECT_EQ(bounds[0].oldValue, Value(before));
    EXPECT_EQ(bounds[0].newValue, Value(before.offsetBy(5, 0)));
    EXPECT_EQ(contents.size(), 1u);
    EXPECT_EQ(handles.size(), 1u);

    mark->setColor(Color::rgb(0, 0, 1));
    EXPECT_EQ(bounds.size(), 1u); // colour does not move the bounds
    EXPECT_EQ(contents.size(), 2u);

    // Going from size 1 to size 2 widens the bounds by 0.5 on each side, and it does not post a
    // contents change.
    mark->setSize(2);
    ASSERT_EQ(bounds.size(), 2u);
    EXPECT_EQ(bounds[1].newValue, Value(before.offsetBy(5, 0).insetBy(-0.5, -0.5)));
    EXPECT_EQ(contents.size(), 2u);
}

// Setting by key keeps the size in range: 7 becomes 2 and NaN becomes 0, while a colour key given
// a plain number is refused with false and changes nothing.
TEST(GraphicObservation, KeyValueSettingClampsOutsideSizes)
{
    auto mark = ProbeMark::make({0, 0}, {10, 10});
    EXPECT_TRUE(mark->setValue(keys::size, 7));
    EXPECT_EQ(mark->size(), 2);
    EXPECT_TRUE(mark->setValue(keys::size, std::nan("")));
    EXPECT_EQ(mark->size(), 0);
    EXPECT_FALSE(mark->setValue(keys::color, 3));
    EXPECT_TRUE(mark->setValue(keys::color, Color::rgb(1, 0, 0)));
    EXPECT_EQ(mark->color(), Color::rgb(1, 0, 0));
    EXPECT_EQ(mark->value(keys::keysForValuesToObserveForUndo),
              Value(Value::List{"color", "size", "handles"}));
}

// Sizes are truncated before lookup, so 1.9 reads the row for 1; values below 0, above 2 or NaN
// still land on a valid row.
TEST(GraphicSizes, StrokeWidthTable)
{
    const std::pair<double, double> cases[] = {
        {0, 2}, {1, 4},   {2, 8},  {1.9, 4},          {0.5, 2}, {2.9, 8}, // truncation
        {3, 8}, {1e9, 8}, {-1, 2}, {std::nan(""), 2}, // damaged values stay in the table
    };
    for (auto [size, width] : cases)
        EXPECT_EQ(Graphic::strokeWidthForSize(size), width) << size;
}

// A UserDefaults backed by a file in a temporary directory is used here, so the first checks do
// not touch the process-wide settings.
TEST(GraphicDefaults, RegistersTheSevenSettingsAndNewMarksReadThem)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("defaults.plist"));
    Graphic::registerDefaults(defaults);
    EXPECT_EQ(defaults.integerValue(keys::size), 1);
    EXPECT_TRUE(defaults.boolValue(keys::hasShadow));
    EXPECT_TRUE(defaults.boolValue(keys::hasOutline));
    EXPECT_TRUE(defaults.boolValue(keys::isBold));
    EXPECT_EQ(defaults.doubleValue(keys::fontSize), 28.0);
    EXPECT_EQ(defaults.stringValue(keys::fontName), QString("Helvetica Neue"));
    const auto data = defaults.dataValue(keys::color);
    ASSERT_TRUE(data);
    const auto color = LegacyColorCodec::decode(*data);
    ASSERT_TRUE(color);
    EXPECT_EQ(color->space, ColorSpace::CalibratedRGB);
    EXPECT_FLOAT_EQ(float(color->green), 231.0f / 255.0f);

    // The process-wide settings feed new marks.
    UserDefaults& standard = UserDefaults::standard();
    // The guard restores these three keys once the test ends, since the standard settings are
    // shared with other tests.
    const test::SettingsGuard guard{keys::size, keys::hasShadow, keys::color};
    Graphic::registerDefaults(standard);
    standard.setValue(keys::size, 2.0);
    standard.setValue(keys::hasShadow, false);
    standard.setValue(keys::color,
                      LegacyColorCodec::encode(Color::rgb(0, 0, 1, 1, ColorSpace::CalibratedRGB)));
    auto mark = ProbeMark::make({3, 4}, {5, 6});
    EXPECT_EQ(mark->size(), 2);
    EXPECT_FALSE(mark->hasShadow());
    EXPECT_EQ(mark->color().blue, 1);
    // Used handles 0 to 2 all start at the creation point, while handle 3 keeps the origin.
    EXPECT_EQ(mark->handles()[2], Point(3, 4)); // every used handle starts at the point
    EXPECT_EQ(mark->handles()[3], Point(0, 0));
}

// The inner block destroys the mark before the log is checked, so the "dealloc: " line carrying
// its description must already be present.
TEST(GraphicLifecycle, DestructionIsLogged)
{
    test::LogCapture log;
    QString description;
    {
        auto mark = ProbeMark::make({0, 0}, {1, 1});
        description = mark->description();
    }
    EXPECT_TRUE(description.startsWith("ProbeMark(0x"));
    EXPECT_TRUE(log.contains("dealloc: " + description));
}

// Angles are in degrees counterclockwise from +x and fall in (0, 360]: due east gives 360 rather
// than 0, and coincident points give 180.
TEST(CHelpers, Angles)
{
    const std::pair<Point, double> cases[] = {
        {{1, 0}, 360}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -1}, 270}, {{0, 0}, 180}};
    for (auto [to, angle] : cases)
        EXPECT_DOUBLE_EQ(angleBetweenPoints({0, 0}, to), angle) << to.x << "," << to.y;
    const Point p = pointAtDistanceAndAngle({1, 1}, 2, 90);
    EXPECT_NEAR(p.x, 1, 1e-12);
    EXPECT_NEAR(p.y, 3, 1e-12);
    EXPECT_DOUBLE_EQ(distanceBetweenPoints({0, 0}, {3, 4}), 5);
}

// Only the size of the rectangle counts: (10 - 3) / 2 = 3.5 rounds to 4 whatever the origin.
TEST(CHelpers, CentredRectIgnoresOriginAndRoundsHalvesAway)
{
    EXPECT_EQ(centeredRectInSize({3, 3}, Rect(0, 0, 10, 10)), Rect(4, 4, 3, 3));
    EXPECT_EQ(centeredRectInSize({3, 3}, Rect(100, -50, 10, 10)), Rect(4, 4, 3, 3));
    // Larger than the rectangle: -3.5 rounds to -4, not -3.
    EXPECT_EQ(centeredRectInSize({17, 17}, Rect(0, 0, 10, 10)), Rect(-4, -4, 17, 17));
}

// Touching the path's bounding box only at an edge does not count, and an empty path never
// intersects.
TEST(CHelpers, PathAgainstRectangle)
{
    QPainterPath square;
    square.addRect(0, 0, 100, 100);
    EXPECT_FALSE(pathIntersectsRect(square, Rect(100, 0, 50, 50))); // touches the box edge only
    EXPECT_FALSE(pathIntersectsRect(square, Rect(200, 0, 50, 50)));
    EXPECT_TRUE(pathIntersectsRect(square, Rect(-10, -10, 200, 200))); // holds the whole box
    EXPECT_FALSE(pathIntersectsRect(QPainterPath(), Rect(0, 0, 10, 10)));

    // The hit band of a rectangle outline: most of it lies inside the crop, yet the middle of
    // the overlap falls in the hollow. It must count as touching.
    QPainterPath outline;
    outline.addRect(0, 0, 100, 100);
    QPainterPathStroker stroker;
    stroker.setWidth(10);
    // With width 10, the stroke is a band from 5 outside the square to 5 inside it, leaving a
    // hollow from 5 to 95.
    const QPainterPath band = stroker.createStroke(outline);
    // This crop overlaps the band's left part, though its centre falls in the hollow, and it must
    // still count as touching.
    EXPECT_TRUE(pathIntersectsRect(band, Rect(20, 0, 200, 200)));
    EXPECT_FALSE(pathIntersectsRect(band, Rect(30, 30, 40, 40))); // wholly in the hollow
}
