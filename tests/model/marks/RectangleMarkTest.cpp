// SPDX-License-Identifier: GPL-3.0-or-later
// What shapes and highlights share: class values, corner resizing, moving, the creation test and
// the hit band, checked on all four kinds through the mark interface.
#include "model/ModelConstants.h"
#include "model/marks/Overlay.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Shape.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivlet;

namespace {

// One parameter of the suite: the class's descriptor function, the name the class must report,
// which also names the test, the z-index its marks must have, and whether the outline is an oval,
// which decides the corner hits.
struct Kind {
    const GraphicClass& (*descriptor)();
    const char* name;
    int zIndex;
    bool isOval;
};

const Kind kinds[] = {
    {&ShapeRectangle::descriptor, "ShapeRectangle", 3, false},
    {&ShapeCircle::descriptor, "ShapeCircle", 3, true},
    {&OverlayRectangle::descriptor, "OverlayRectangle", 2, false},
    {&OverlayCircle::descriptor, "OverlayCircle", 2, true},
};

// A mark of the kind spanning r, made the way the tool makes one: all corners at the
// mouse-down point, then handle 2 pulled to the opposite corner.
std::shared_ptr<Graphic> makeMark(const Kind& kind, const Rect& r, double size = 1)
{
    // Uses the class's own creation handle rather than a fixed index; ClassValues checks that it
    // is 2.
    auto mark = kind.descriptor().create(r.origin);
    mark->setSize(size);
    mark->resizeByMovingHandle(mark->creationSizingHandle(), {r.width(), r.height()}, {});
    return mark;
}

class RectangleMarkTest : public testing::TestWithParam<Kind> {};

// Names each instance after the kind, so a failure reads as, for example, ClassValues/ShapeCircle.
std::string kindName(const testing::TestParamInfo<Kind>& info)
{
    return info.param.name;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(AllKinds, RectangleMarkTest, testing::ValuesIn(kinds), kindName);

TEST_P(RectangleMarkTest, ClassValues)
{
    const Kind& kind = GetParam();
    const GraphicClass& cls = kind.descriptor();
    EXPECT_EQ(cls.name, QString(kind.name));
    EXPECT_EQ(cls.numberOfHandles, 4);
    EXPECT_TRUE(cls.hiddenHandles.empty());
    EXPECT_EQ(cls.creationSizingHandle, 2);
    EXPECT_EQ(cls.creationCursor, Qt::CrossCursor);
    // Colour and shadow change only the drawing; handles and size change the bounds as well.
    EXPECT_EQ(cls.keyPathsForValuesAffectingDrawingContents, QStringList({"color", "hasShadow"}));
    EXPECT_EQ(cls.keyPathsForValuesAffectingDrawingBounds, QStringList({"handles", "size"}));

    const auto mark = makeMark(kind, {0, 0, 10, 10});
    EXPECT_EQ(&mark->graphicClass(), &cls);
    EXPECT_EQ(mark->zIndex(), kind.zIndex);
    EXPECT_EQ(mark->keyPathsForSettableValues(), QStringList({"color", "size", "hasShadow"}));
    EXPECT_EQ(mark->keysForValuesToObserveForUndo(), QStringList({"handles", "color", "size"}));
    EXPECT_EQ(mark->cursorForHandle(-1)->shape(), Qt::OpenHandCursor);
    // Handle 0 (bottom-left) and handle 2 (top-right) share the bottom-left to top-right diagonal;
    // 1 and 3 get the other.
    EXPECT_EQ(mark->cursorForHandle(0)->shape(), Qt::SizeBDiagCursor);
    EXPECT_EQ(mark->cursorForHandle(1)->shape(), Qt::SizeFDiagCursor);
    EXPECT_FALSE(mark->cursorForHandle(4).has_value());
}

TEST_P(RectangleMarkTest, CreationDragTowardsTheLowerLeftAnswersHandleZero)
{
    auto mark = GetParam().descriptor().create({50, 50});
    // Created at (50, 50), handle 2 moved by (-30, -20) lands at (20, 30), below and left of the
    // start, so both axes turn over: the dragged corner is handle 0 and (50, 50) becomes handle 2.
    EXPECT_EQ(mark->resizeByMovingHandle(2, {-30, -20}, {20, 30}), 0);
    EXPECT_EQ(mark->handles()[0], Point(20, 30));
    EXPECT_EQ(mark->handles()[2], Point(50, 50));
    // The next event drags handle 0 back past the start: it turns over once more.
    EXPECT_EQ(mark->resizeByMovingHandle(0, {40, 0}, {60, 30}), 1);
    EXPECT_EQ(mark->handles()[1], Point(60, 30));
}

TEST_P(RectangleMarkTest, ResizeAnnouncesHandlesAndRebuildsTheOutline)
{
    auto mark = makeMark(GetParam(), {0, 0, 40, 40});
    // After the resize the square becomes 80 x 40, leaving (40, 20) in the middle, 40 points from
    // either side. The miss there shows the hit path cached now was rebuilt, and (80, 20) lies on
    // the new right side.
    EXPECT_TRUE(mark->isContentsUnderPoint({40, 20})); // fills the cached hit path
    int announced = 0;
    // The count shows the resize sends exactly one handles change.
    auto token = mark->observe(keys::handles, [&](const Change&) { ++announced; });
    EXPECT_EQ(mark->resizeByMovingHandle(2, {40, 0}, {}), 2);
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(mark->isContentsUnderPoint({40, 20}));
    EXPECT_TRUE(mark->isContentsUnderPoint({80, 20}));
}

TEST_P(RectangleMarkTest, MoveShiftsAllFourCorners)
{
    auto mark = makeMark(GetParam(), {10, 20, 30, 40});
    int announced = 0;
    auto token = mark->observe(keys::handles, [&](const Change&) { ++announced; });
    // (10, 20) + (-5, 7) = (5, 27) and the far corner (40, 60) becomes (35, 67); the second
    // argument leaves the corners alone.
    mark->translateWithDelta({-5, 7}, {123, 456});
    EXPECT_EQ(announced, 1);
    const HandleArray& h = mark->handles();
    EXPECT_EQ(h[0], Point(5, 27));
    EXPECT_EQ(h[1], Point(35, 27));
    EXPECT_EQ(h[2], Point(35, 67));
    EXPECT_EQ(h[3], Point(5, 67));
    EXPECT_EQ(h[4], Point());
    EXPECT_TRUE(mark->isContentsUnderPoint({35, 47}));
}

TEST_P(RectangleMarkTest, CreationTestUsesTheOutlineBounds)
{
    // The origin makes no difference: zero sides count as one wherever the rectangle lies, so 20 x
    // 0 and 0 x 16 are kept, 0 x 15 is not.
    const std::pair<Rect, bool> cases[] = {
        {{0, 0, 3, 5}, false}, {{0, 0, 4, 4}, true},   {{7, 7, 20, 0}, true},
        {{7, 7, 0, 0}, false}, {{7, 7, 0, 15}, false}, {{-3, -3, 0, 16}, true},
    };
    for (const auto& [r, kept] : cases) {
        SCOPED_TRACE(testing::Message() << r.width() << " x " << r.height());
        EXPECT_EQ(makeMark(GetParam(), r)->didGetCreated(), kept);
    }
}

TEST_P(RectangleMarkTest, OnlyTheTenPointBandAroundTheOutlineHits)
{
    // The band is 10 points wide at every size, the 8-point stroke included.
    for (double size : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE(size);
        // The 200 x 100 rectangle's middle is 50 points from the nearest side; offsets of 4.8 from
        // a side hit and 5.2 miss, at each of the three sizes.
        const auto mark = makeMark(GetParam(), {0, 0, 200, 100}, size);
        EXPECT_FALSE(mark->isContentsUnderPoint({100, 50})); // the middle
        EXPECT_FALSE(mark->isContentsUnderPoint({100, 20}));
        for (double off : {-4.8, -2.0, 0.0, 2.0, 4.8}) {
            EXPECT_TRUE(mark->isContentsUnderPoint({100, 0 + off})) << off;
            EXPECT_TRUE(mark->isContentsUnderPoint({100, 100 + off})) << off;
            EXPECT_TRUE(mark->isContentsUnderPoint({0 + off, 50})) << off;
            EXPECT_TRUE(mark->isContentsUnderPoint({200 + off, 50})) << off;
        }
        for (double off : {-5.2, 5.2}) {
            EXPECT_FALSE(mark->isContentsUnderPoint({100, 0 + off})) << off;
            EXPECT_FALSE(mark->isContentsUnderPoint({200 + off, 50})) << off;
        }
        // A rectangle's corner is the band's mitred corner; an oval leaves it far behind.
        EXPECT_EQ(mark->isContentsUnderPoint({-4, -4}), !GetParam().isOval);
        EXPECT_EQ(mark->isContentsUnderPoint({3, 3}), !GetParam().isOval);
    }
}

TEST_P(RectangleMarkTest, RubberBandSelectsThroughTheBandOnly)
{
    const auto mark = makeMark(GetParam(), {0, 0, 200, 100});
    // The first rectangle lies wholly inside and misses the band; the second crosses the top side
    // at y 100; the third encloses everything; the last lies well clear.
    EXPECT_FALSE(mark->isContentsInRect({50, 30, 100, 40}));   // wholly inside, off the band
    EXPECT_TRUE(mark->isContentsInRect({90, 96, 20, 20}));     // across the top
    EXPECT_TRUE(mark->isContentsInRect({-50, -50, 300, 200})); // all of it
    EXPECT_FALSE(mark->isContentsInRect({300, 300, 10, 10}));
}

TEST_P(RectangleMarkTest, ScalingMultipliesEveryCorner)
{
    auto mark = makeMark(GetParam(), {10, 20, 30, 40});
    // (10, 20) doubles to (20, 40) and the far corner (40, 60) to (80, 120); (80, 80) lies on the
    // scaled right side.
    mark->scaleTo(2);
    EXPECT_EQ(mark->handles()[0], Point(20, 40));
    EXPECT_EQ(mark->handles()[2], Point(80, 120));
    EXPECT_TRUE(mark->isContentsUnderPoint({80, 80}));
}
