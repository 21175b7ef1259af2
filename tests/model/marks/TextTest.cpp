// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/Text.h"
#include "model/ModelConstants.h"
#include "model/text/TextLayout.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/SettingsGuard.h"

#include <QCoreApplication>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace scrivlet;

namespace {

// New texts read their attributes from the settings; every test starts from the registered
// ones and leaves the settings as it found them (the font-size handle writes "fontSize").
class TextTest : public testing::Test {
protected:
    void SetUp() override { Graphic::registerDefaults(UserDefaults::standard()); }
    void TearDown() override
    {
        QCoreApplication::processEvents(); // no fitting left over for the next test
    }

    test::SettingsGuard m_settings{keys::fontSize};

    // A text clicked at `at`, holding `contents`, fitted to them.
    static std::shared_ptr<Text> makeText(Point at, const QString& contents = "Text",
                                          bool fit = true)
    {
        auto text = std::static_pointer_cast<Text>(Text::descriptor().create(at));
        text->setContents(contents);
        if (fit)
            text->setSizeToMatchContents();
        return text;
    }

    static void expectHandlesFollowCorners(const Text& t)
    {
        const Rect b = t.bounds();
        const HandleArray& h = t.handles();
        EXPECT_EQ(h[3], Point(b.minX(), b.minY()));
        EXPECT_EQ(h[4], Point(b.maxX(), b.minY()));
        EXPECT_EQ(h[5], Point(b.maxX(), b.maxY()));
        EXPECT_EQ(h[6], Point(b.minX(), b.maxY()));
        EXPECT_EQ(h[0], Point(b.minX(), b.midY()));
        EXPECT_EQ(h[1], Point(b.maxX(), b.midY()));
        EXPECT_EQ(h[2], Point(b.midX(), b.minY()));
    }
};

} // namespace

TEST_F(TextTest, SizeIndexAndFontSizeMapBothWays)
{
    const struct {
        double index;
        double fontSize;
    } toFontSize[] = {{0, 20},   {1, 28},        {2, 43}, {1.9, 28}, {-1, 20}, {std::nan(""), 20},
                      {1e9, 43}, {-HUGE_VAL, 20}};
    for (const auto& c : toFontSize) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Text::fontSizeForSize(c.index), c.fontSize);
    }
    const struct {
        double fontSize;
        int index;
    } toIndex[] = {{20, 0}, {28, 1}, {43, 2},   {19, 0},  {30, 1},
                   {50, 2}, {10, 0}, {20.5, 1}, {42.9, 1}};
    for (const auto& c : toIndex) {
        SCOPED_TRACE(c.fontSize);
        EXPECT_EQ(Text::sizeForFontSize(c.fontSize), c.index);
    }

    // The size control sets one of the three font sizes, and the mark's size follows its font.
    auto text = makeText({0, 0});
    EXPECT_TRUE(text->setValue(keys::size, 2));
    EXPECT_EQ(text->fontSize(), 43);
    EXPECT_EQ(text->value(keys::size), Value(2.0));
    text->setFontSize(35);
    EXPECT_EQ(text->size(), 1);
}

TEST_F(TextTest, OutlineIsFivePointsUpToFortyEightThenTwoPerTwentyFour)
{
    const struct {
        double fontSize;
        double widthPoints;
    } cases[] = {{10, 5}, {28, 5}, {48, 5}, {49, 6}, {72, 6}, {73, 8}, {100, 10}};
    auto text = makeText({0, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fontSize);
        text->setFontSize(c.fontSize);
        EXPECT_DOUBLE_EQ(text->outlineSize(), 100 * c.widthPoints / c.fontSize);
        EXPECT_DOUBLE_EQ(text->outlineWidth(), c.widthPoints);
    }
    text->setFontSize(28);
    EXPECT_NEAR(text->outlineSize(), 17.857, 0.001);
}

TEST_F(TextTest, NewTextReadsItsAttributesFromTheSettings)
{
    UserDefaults& d = UserDefaults::standard();
    d.setValue(keys::fontSize, 33.0);
    d.setValue(keys::isItalic, true);
    d.setValue(keys::hasOutline, false);
    auto text = makeText({0, 0}, "Text", false);
    EXPECT_EQ(text->fontSize(), 33);
    EXPECT_TRUE(text->isItalic());
    EXPECT_TRUE(text->isBold());
    EXPECT_FALSE(text->hasOutline());
    EXPECT_EQ(text->fontName(), "Helvetica Neue");
    EXPECT_EQ(text->contents(), "Text");
    EXPECT_FALSE(text->textContainerWidth());
    EXPECT_EQ(text->numberOfLines(), 0);

    // A settings file that holds no usable size gives new texts the usual one.
    d.setValue(keys::fontSize, "not a size");
    EXPECT_EQ(makeText({0, 0}, "Text", false)->fontSize(), 10); // "not a size" reads as 0
    d.remove(keys::isItalic);
    d.remove(keys::hasOutline);
}

TEST_F(TextTest, NonFiniteNumbersAreRefused)
{
    auto text = makeText({0, 0});
    const double size = text->fontSize();
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        text->setFontSize(bad);
        EXPECT_EQ(text->fontSize(), size);
        text->setTextContainerWidth(bad);
        EXPECT_FALSE(text->textContainerWidth());
        EXPECT_FALSE(text->setValue(keys::fontSize, "12"));
    }
    text->setFontSize(3);
    EXPECT_EQ(text->fontSize(), Text::minimumFontSize);
}

TEST_F(TextTest, AliasedFontIsTheHelveticaMetricFace)
{
    auto text = makeText({0, 0});
    EXPECT_TRUE(QFontInfo(text->font()).family().startsWith("Nimbus Sans"))
        << QFontInfo(text->font()).family().toStdString();
}

TEST_F(TextTest, FittingKeepsTheTopLeftAndPlacesEveryHandle)
{
    auto text = makeText({40, 300}, "Text");
    const Rect b = text->bounds();
    EXPECT_EQ(Point(b.minX(), b.maxY()), Point(40, 300));
    EXPECT_GT(b.width(), 0);
    EXPECT_GT(b.height(), 0);
    EXPECT_EQ(b.width(), std::ceil(b.width())); // whole points
    EXPECT_EQ(b.height(), std::ceil(b.height()));
    EXPECT_EQ(text->numberOfLines(), 1);
    expectHandlesFollowCorners(*text);

    // Two lines are taller than one at the same width.
    text->setContents("Text\nText");
    text->setSizeToMatchContents();
    EXPECT_EQ(text->numberOfLines(), 2);
    EXPECT_GT(text->bounds().height(), b.height() * 1.9);
    EXPECT_EQ(text->bounds().maxY(), 300);
}

TEST_F(TextTest, EmptyTextMeasuresAsOneCapitalI)
{
    auto text = makeText({0, 100}, "");
    const Rect b = text->bounds();
    auto reference = makeText({0, 100}, "I");
    EXPECT_EQ(b, reference->bounds());
    EXPECT_EQ(text->numberOfLines(), 1);
}

TEST_F(TextTest, DraggedHandlesFlipAcrossTheOppositeEdge)
{
    struct Case {
        int handle;
        // The delta in box widths and heights, plus points.
        double widths, dx, heights, dy;
        int answer;
    };
    const Case cases[] = {
        {0, 1, 30, 0, 0, 1},     // left edge past the right one
        {1, -1, -30, 0, 0, 0},   // right edge past the left one
        {0, 0, 10, 0, 0, 0},     // no flip
        {6, 0, 0, -1, -10, 3},   // top corner below the bottom
        {4, 0, 0, 1, 10, 5},     // bottom corner above the top
        {5, -1, -10, -1, -10, 3} // both ways at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        auto text = makeText({100, 300}, "Text");
        const Rect b = text->bounds();
        const Point delta(c.widths * b.width() + c.dx, c.heights * b.height() + c.dy);
        EXPECT_EQ(text->resizeByMovingHandle(c.handle, delta, {}), c.answer);
        const Rect after = text->bounds();
        EXPECT_GE(after.width(), 0);
        EXPECT_GE(after.height(), 0);
        expectHandlesFollowCorners(*text);
    }
}

TEST_F(TextTest, WidthDragKeepsTheTopAndTakesTheHeightTheTextNeeds)
{
    auto text = makeText({100, 300}, "one two three four five six");
    const Rect before = text->bounds();
    ASSERT_EQ(text->numberOfLines(), 1);
    int widthChanges = 0;
    const Observation o =
        text->observe(keys::textContainerWidth, [&](const Change&) { ++widthChanges; });

    // Narrow the box from the right to about a third: the words wrap onto more lines.
    const double dx = -std::floor(before.width() * 2 / 3);
    EXPECT_EQ(text->resizeByMovingHandle(1, {dx, 5}, {}), 1);
    const Rect after = text->bounds();
    EXPECT_EQ(after.maxY(), before.maxY()); // the top stays
    EXPECT_EQ(after.minX(), before.minX());
    EXPECT_EQ(after.width(), before.width() + dx); // the dragged width, not the measured one
    EXPECT_GT(text->numberOfLines(), 1);
    EXPECT_EQ(after.height(), text->naturalSizeForTextContainerWidth(after.width()).height);
    EXPECT_EQ(text->textContainerWidth(), after.width());
    EXPECT_TRUE(text->hasUserSpecifiedWidth());
    EXPECT_EQ(widthChanges, 1);
    expectHandlesFollowCorners(*text);

    // From then on, fitting keeps the user's width.
    text->setSizeToMatchContents();
    EXPECT_EQ(text->bounds(), after);
}

TEST_F(TextTest, FontSizeDragSharesTheDragAmongTheLines)
{
    auto text = makeText({100, 300}, "one\ntwo");
    ASSERT_EQ(text->numberOfLines(), 2);
    text->setFontSize(28);
    const Rect before = text->bounds();
    EXPECT_EQ(text->resizeByMovingHandle(2, {3, -10}, {}), 2);
    EXPECT_EQ(text->fontSize(), 33);
    EXPECT_EQ(text->bounds(), before); // the box follows at the next fitting
    EXPECT_EQ(UserDefaults::standard().value(keys::fontSize), Value(33.0));

    // Dragging far up stops at the smallest size.
    text->resizeByMovingHandle(2, {0, 1000}, {});
    EXPECT_EQ(text->fontSize(), Text::minimumFontSize);
    EXPECT_EQ(UserDefaults::standard().doubleValue(keys::fontSize), Text::minimumFontSize);
}

TEST_F(TextTest, FontSizeDragBeforeAnyMeasurementStoresAFiniteSize)
{
    // Never measured: no lines yet. The drag measures first instead of dividing by zero.
    auto text = makeText({100, 300}, "Text", false);
    ASSERT_EQ(text->numberOfLines(), 0);
    text->resizeByMovingHandle(2, {0, -10}, {});
    EXPECT_EQ(text->numberOfLines(), 1);
    EXPECT_EQ(text->fontSize(), 38);
    const double stored = UserDefaults::standard().doubleValue(keys::fontSize);
    EXPECT_TRUE(std::isfinite(stored));
    EXPECT_EQ(stored, 38);
    EXPECT_EQ(makeText({0, 0}, "Text", false)->fontSize(), 38); // and new texts start from it
}

TEST_F(TextTest, FittingIsNeverAnUndoStep)
{
    auto text = makeText({100, 300}, "Text");
    std::vector<bool> handlesUndoableAtChange;
    int undoKeyChanges = 0;
    const Observation handles = text->observe(keys::handles, [&](const Change&) {
        handlesUndoableAtChange.push_back(
            text->keysForValuesToObserveForUndo().contains(keys::handles));
    });
    const Observation undoKeys = text->observe(keys::keysForValuesToObserveForUndo,
                                               [&](const Change&) { ++undoKeyChanges; });

    text->setContents("A longer text than before");
    text->setIsItalic(true);
    text->setFontSize(40);
    // Nothing moves until the next turn of the event loop, and then once for all three.
    EXPECT_TRUE(handlesUndoableAtChange.empty());
    EXPECT_TRUE(text->isSizeToMatchContentsScheduled());
    QCoreApplication::processEvents();
    EXPECT_FALSE(text->isSizeToMatchContentsScheduled());
    EXPECT_EQ(handlesUndoableAtChange, std::vector<bool>{false});
    EXPECT_EQ(undoKeyChanges, 2); // off and on again, so the document re-reads the keys
    EXPECT_TRUE(text->keysForValuesToObserveForUndo().contains(keys::handles));
    EXPECT_EQ(text->keysForValuesToObserveForUndo().size(), 10);

    // A user's move is recorded.
    text->translateWithDelta({1, 1}, {});
    EXPECT_EQ(handlesUndoableAtChange.back(), true);
}

TEST_F(TextTest, DeferredFittingOfAMarkThatIsGoneDoesNothing)
{
    auto text = makeText({100, 300}, "Text");
    text->setFontSize(60);
    ASSERT_TRUE(text->isSizeToMatchContentsScheduled());
    text.reset();
    QCoreApplication::processEvents(); // would touch freed memory if the mark were held strongly
    SUCCEED();
}

TEST_F(TextTest, ScalingPutsTheBottomLeftAtTheScaledPlace)
{
    for (const bool userWidth : {false, true}) {
        SCOPED_TRACE(userWidth);
        auto text = makeText({40, 100}, "one two three");
        if (userWidth)
            text->resizeByMovingHandle(1, {-20, 0}, {});
        const auto width = text->textContainerWidth();
        const Point bl = text->handles()[3];
        text->scaleTo(2);
        EXPECT_EQ(text->handles()[3], bl * 2);
        EXPECT_EQ(text->fontSize(), 56);
        EXPECT_EQ(text->textContainerWidth(), width); // not scaled
        const Size fitted =
            text->naturalSizeForTextContainerWidth(width.value_or(TextLayout::maximumWidth));
        EXPECT_EQ(text->bounds().size, fitted);
        expectHandlesFollowCorners(*text);
    }
}

TEST_F(TextTest, AResizeRoundTripThroughTheSmallestSizeGivesTheOldSizeBack)
{
    const struct {
        double down;
        double drawnAt;
    } cases[] = {{0.25, 10}, {0.1, 10}, {0.5, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.down);
        auto text = makeText({40, 100});
        text->setFontSize(28);
        text->scaleTo(c.down);
        EXPECT_EQ(text->fontSize(), c.drawnAt);
        text->scaleTo(1 / c.down);
        EXPECT_DOUBLE_EQ(text->fontSize(), 28);
        EXPECT_FALSE(text->unclampedFontSize().has_value());
    }
    // A size the user sets in between is the one the next resize starts from.
    auto text = makeText({40, 100});
    text->setFontSize(28);
    text->scaleTo(0.25);
    text->setFontSize(20);
    text->scaleTo(4);
    EXPECT_EQ(text->fontSize(), 80);
}

TEST_F(TextTest, FirstEditOfAClickedTextStartsAtTheClick)
{
    auto text = makeText({50, 200}, "Text", false);
    const Rect frame = text->startEditing(400);
    EXPECT_EQ(text->textContainerWidth(), 345.0); // 5 points short of the canvas's edge
    EXPECT_FALSE(text->hasUserSpecifiedWidth());
    const Rect b = text->bounds();
    // The box starts 5 points left of the click, so after the line padding the glyphs start
    // at the click, and the first line is centred on the click's height.
    EXPECT_EQ(b.minX(), 45);
    EXPECT_EQ(b.minX() + TextLayout::linePadding, 50);
    EXPECT_EQ(b.maxY() - 200, b.height() / 2);
    EXPECT_EQ(frame, b);
    // The move and the fitting were made without undo.
    EXPECT_TRUE(text->keysForValuesToObserveForUndo().contains(keys::handles));

    // Later edits keep the stored width and place.
    text->startEditing(1000);
    EXPECT_EQ(text->textContainerWidth(), 345.0);
    EXPECT_EQ(text->bounds(), b);
}

TEST_F(TextTest, FirstEditOfADraggedOutBoxKeepsItsWidth)
{
    auto text = makeText({50, 200}, "Text", false);
    text->resizeByMovingHandle(5, {150, 0}, {}); // dragged out at creation
    text->startEditing(400);
    EXPECT_EQ(text->textContainerWidth(), 150.0);
    EXPECT_TRUE(text->hasUserSpecifiedWidth());
    EXPECT_EQ(text->bounds().minX(), 50);
    EXPECT_EQ(text->bounds().width(), 150);
    EXPECT_EQ(text->bounds().maxY(), 200);
}

TEST_F(TextTest, TextClickedAtTheRightEdgeStillWraps)
{
    auto text = makeText({398, 200}, "Text", false);
    text->startEditing(400);
    ASSERT_TRUE(text->textContainerWidth());
    EXPECT_EQ(*text->textContainerWidth(), text->minimumWrapWidth());
    EXPECT_GE(text->minimumWrapWidth(), 20);
    EXPECT_GT(text->bounds().width(), 0);
}

TEST_F(TextTest, OnlyTextWithSomethingBesidesWhiteSpaceIsKept)
{
    const struct {
        const char16_t* contents;
        bool kept;
    } cases[] = {{u"Text", true},     {u" a ", true},           {u"", false},
                 {u"  \n\t ", false}, {u"\u2028\u00a0", false}, {u"\U0001F600", true}};
    for (const auto& c : cases) {
        const QString s = QString::fromUtf16(c.contents);
        SCOPED_TRACE(s.toStdString());
        auto text = makeText({0, 0}, s, false);
        EXPECT_EQ(text->finishEditing(), c.kept);
    }
}

TEST_F(TextTest, DrawingBoundsAndHitTesting)
{
    auto text = makeText({10, 100}, "Text");
    text->resizeByMovingHandle(1, {30 - text->bounds().width(), 0}, {});
    const Rect b = text->bounds();
    ASSERT_EQ(b.width(), 30);
    EXPECT_EQ(text->drawingBounds(), Rect(b.x() - 7, b.y() - 24, 100, b.height() + 48));
    text->resizeByMovingHandle(1, {200, 0}, {});
    EXPECT_EQ(text->drawingBounds(), text->bounds().insetBy(-7, -24));

    const Rect box = text->bounds();
    EXPECT_TRUE(text->isContentsUnderPoint({box.minX(), box.minY()}));
    EXPECT_FALSE(text->isContentsUnderPoint({box.maxX(), box.minY()}));
    EXPECT_FALSE(text->isContentsUnderPoint({box.minX(), box.maxY()}));
    EXPECT_TRUE(text->isContentsInRect({box.maxX() - 1, box.maxY() - 1, 5, 5}));
    EXPECT_FALSE(text->isContentsInRect({box.maxX(), box.minY(), 5, 5})); // touches only
    EXPECT_EQ(text->zIndex(), 4);
    EXPECT_TRUE(text->didGetCreated());
}

TEST_F(TextTest, OnlyTheEdgeHandlesShowAndAnswer)
{
    auto text = makeText({100, 300}, "one two three");
    const HandleArray& h = text->handles();
    EXPECT_EQ(text->handleUnderPoint(h[0]), 0);
    EXPECT_EQ(text->handleUnderPoint(h[1]), 1);
    EXPECT_EQ(text->handleUnderPoint(h[2]), 2);
    EXPECT_EQ(text->handleUnderPoint(h[5]), -1); // hidden corner
    EXPECT_EQ(text->cursorForHandle(-1)->shape(), Qt::OpenHandCursor);
    EXPECT_FALSE(text->cursorForHandle(3));
}
