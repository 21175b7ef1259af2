// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/interaction/CanvasInteraction.h"

#include "InteractionFixture.h"
#include "model/marks/Selection.h"

#include <string>

using namespace scrivlet;
using scrivlet::test::InteractionTest;
using scrivlet::test::outlineOf;

namespace {

// ---- Moving and resizing

TEST_F(InteractionTest, DraggingAMarkMovesItAsOneStep)
{
    seed({rectangle({50, 50, 60, 40})});
    // The outline spans (50, 50) to (110, 90); the press at x = 50 lands on its left edge, the
    // only part of an outline that answers a click.
    press({50, 70});
    // The closed-hand cursor is set by the press itself, before any drag.
    EXPECT_EQ(host.cursor.shape(), Qt::ClosedHandCursor);
    drag({70, 80});
    drag({80, 90});
    release({80, 90});

    // The last point is 30 across and 20 up from the press, so the origin goes from (50, 50) to
    // (80, 70); both drags end up in a single Move step.
    EXPECT_EQ(outlineOf(*marks().front()), Rect(80, 70, 60, 40));
    EXPECT_EQ(selection(), IndexSet{0});
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Move"));
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(outlineOf(*marks().front()), Rect(50, 50, 60, 40));
    // Seeding cleared the history, so the Move was the only step.
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(InteractionTest, AClickOnAMarkSelectsItAndLeavesNoUndoStep)
{
    seed({rectangle({50, 50, 60, 40})});
    // A press and release with no drag between them changes no outline, so nothing is recorded.
    click({50, 70});
    EXPECT_EQ(selection(), IndexSet{0});
    // Level 0 shows that the group opened for each event was closed again.
    EXPECT_EQ(undo().groupingLevel(), 0);
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(InteractionTest, DraggingOneOfSeveralSelectedMarksMovesThemAll)
{
    // The press at (200, 70) will land on the left edge of the third mark; the first mark stays
    // unselected.
    seed({rectangle({50, 180, 60, 40}), rectangle({50, 50, 60, 40}), rectangle({200, 50, 60, 40})});
    select({1, 2});
    gesture({200, 70}, {210, 65});
    EXPECT_EQ(outlineOf(*marks()[0]), Rect(50, 180, 60, 40));
    // The pointer went 10 across and 5 down, and both selected marks moved by that (10, −5); the
    // unselected first one kept its place.
    EXPECT_EQ(outlineOf(*marks()[1]), Rect(60, 45, 60, 40));
    EXPECT_EQ(outlineOf(*marks()[2]), Rect(210, 45, 60, 40));
    EXPECT_EQ(selection(), (IndexSet{1, 2}));
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(outlineOf(*marks()[1]), Rect(50, 50, 60, 40));
    EXPECT_EQ(outlineOf(*marks()[2]), Rect(200, 50, 60, 40));
}

// One corner drag: where the pointer ends, the outline expected then, and the handle held after
// any flip (0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left).
struct ResizeCase {
    const char* name;
    Point to;
    Rect outline;
    int handleAfter;
};

// Lets gtest print a case by its name alone in failure messages.
void PrintTo(const ResizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResizeByHandle : public InteractionTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeByHandle, TheCornerFollowsThePointerAcrossTheOppositeSides)
{
    seed({rectangle({100, 100, 100, 60})});
    // The top-right corner (handle 2).
    press({200, 160});
    EXPECT_EQ(canvas.panType(), PanType::ResizeMark);
    EXPECT_EQ(canvas.resizeHandle(), 2);
    drag({(200 + GetParam().to.x) / 2, (160 + GetParam().to.y) / 2});
    drag(GetParam().to);
    // The held handle follows the flips: passing left of x = 100 swaps right for left, and passing
    // below y = 100 swaps top for bottom.
    EXPECT_EQ(canvas.resizeHandle(), GetParam().handleAfter);
    release(GetParam().to);

    // In AcrossTheLeftSide the fixed corner stays at x = 100 and the pointer ends at 50, so x runs
    // from 50 to 100 (width 50) while y runs from 100 to 200 (height 100).
    EXPECT_EQ(outlineOf(*marks().front()), GetParam().outline);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Resize"));
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(outlineOf(*marks().front()), Rect(100, 100, 100, 60));
}

INSTANTIATE_TEST_SUITE_P(
    Flips, ResizeByHandle,
    ::testing::Values(ResizeCase{"NoFlip", {250, 200}, {100, 100, 150, 100}, 2},
                      ResizeCase{"AcrossTheLeftSide", {50, 200}, {50, 100, 50, 100}, 3},
                      ResizeCase{"AcrossTheBottom", {250, 40}, {100, 40, 150, 60}, 1},
                      ResizeCase{"AcrossBoth", {50, 40}, {50, 40, 50, 60}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InteractionTest, PressingAHandleSelectsOnlyThatMark)
{
    const auto pressed = rectangle({50, 50, 60, 40});
    seed({pressed, rectangle({200, 50, 60, 40})});
    select({0, 1});
    // (110, 90) is the top-right corner of the first mark, so the press grabs its handle although
    // both marks are selected.
    press({110, 90});
    EXPECT_EQ(canvas.panType(), PanType::ResizeMark);
    // The pressed mark also went on top of its class.
    EXPECT_EQ(marks()[1], pressed);
    // The pressed mark now sits at index 1, and the selection follows it there.
    EXPECT_EQ(selection(), IndexSet{1});
    release({110, 90});
    // A handle pressed without a drag, together with the reorder that came with it, records no
    // step.
    EXPECT_FALSE(undo().canUndo());
}

// ---- Choosing what a press selects

struct PressSelectCase {
    // Which marks were selected before, the modifiers held, and the selection and pan type
    // expected after a press on the second mark.
    const char* name;
    IndexSet before;
    Qt::KeyboardModifiers modifiers;
    IndexSet after;
    PanType pan;
};

void PrintTo(const PressSelectCase& c, std::ostream* os)
{
    *os << c.name;
}

class PressOnMark : public InteractionTest,
                    public ::testing::WithParamInterface<PressSelectCase> {};

TEST_P(PressOnMark, ChoosesTheSelection)
{
    // The pressed mark is the second, already on top of its class.
    seed({rectangle({50, 50, 60, 40}), rectangle({200, 50, 60, 40})});
    select(GetParam().before);
    // (200, 70) is on the left edge of the second mark.
    press({200, 70}, GetParam().modifiers);
    EXPECT_EQ(selection(), GetParam().after);
    EXPECT_EQ(canvas.panType(), GetParam().pan);
    release({200, 70});
    // The release came right after the press, so nothing moved in any case.
    EXPECT_EQ(outlineOf(*marks()[1]), Rect(200, 50, 60, 40));
}

INSTANTIATE_TEST_SUITE_P(
    Modifiers, PressOnMark,
    ::testing::Values(
        PressSelectCase{"NothingSelected", {}, Qt::NoModifier, {1}, PanType::MoveMarks},
        PressSelectCase{"OtherSelected", {0}, Qt::NoModifier, {1}, PanType::MoveMarks},
        PressSelectCase{"CommandAdds", {0}, Qt::ControlModifier, {0, 1}, PanType::MoveMarks},
        PressSelectCase{
            "SelectedKeepsTheGroup", {0, 1}, Qt::NoModifier, {0, 1}, PanType::MoveMarks},
        PressSelectCase{
            "CommandOnSelectedKeeps", {0, 1}, Qt::ControlModifier, {0, 1}, PanType::MoveMarks},
        PressSelectCase{
            "ShiftStartsABandInstead", {0}, Qt::ShiftModifier, {}, PanType::RubberBand}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The rubber band

struct BandCase {
    // The band's two corners, in either order, and the marks it should select.
    const char* name;
    Point from;
    Point to;
    IndexSet selected;
};

void PrintTo(const BandCase& c, std::ostream* os)
{
    *os << c.name;
}

class RubberBand : public InteractionTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(RubberBand, SelectsExactlyTheMarksItTouches)
{
    // Outlines: they answer only on their edges.
    seed({rectangle({50, 50, 60, 40}), rectangle({200, 50, 60, 40}), rectangle({50, 180, 60, 40})});
    // The third mark is selected first and appears in no case's result, so the band replaces the
    // selection rather than adding to it.
    select({2});
    gesture(GetParam().from, GetParam().to, Qt::ShiftModifier);
    EXPECT_EQ(selection(), GetParam().selected);
    // The band is gone once the release has ended it.
    EXPECT_EQ(canvas.rubberBand(), nullptr);
    EXPECT_FALSE(undo().canUndo());
}

// InsideAnOutline spans 65–95 by 60–80, within mark 0's edges at x 50 and 110 and y 50 and 90, so
// it touches no edge; OverPartOfAnEdge crosses the edge at x = 50.
INSTANTIATE_TEST_SUITE_P(Bands, RubberBand,
                         ::testing::Values(BandCase{"AroundOne", {40, 40}, {120, 100}, {0}},
                                           BandCase{"AroundTwo", {40, 40}, {270, 100}, {0, 1}},
                                           BandCase{"DrawnBackwards", {270, 100}, {40, 40}, {0, 1}},
                                           BandCase{"OverPartOfAnEdge", {45, 60}, {60, 70}, {0}},
                                           BandCase{"InsideAnOutline", {65, 60}, {95, 80}, {}},
                                           BandCase{"OverNothing", {300, 200}, {350, 250}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InteractionTest, TheBandReselectsOnEveryStepAndIsRedisplayed)
{
    seed({rectangle({50, 50, 60, 40}), rectangle({200, 50, 60, 40})});
    press({40, 40}, Qt::ShiftModifier);
    ASSERT_NE(canvas.rubberBand(), nullptr);
    drag({270, 100});
    // The band from (40, 40) to (270, 100) reaches both marks.
    EXPECT_EQ(selection(), (IndexSet{0, 1}));
    // Marks the band leaves drop out again.
    drag({120, 100});
    EXPECT_EQ(selection(), IndexSet{0});
    // Corners (40, 40) and (120, 100) give a band 80 by 60.
    EXPECT_EQ(canvas.rubberBand()->rect(), Rect(40, 40, 80, 60));
    ASSERT_FALSE(host.redisplayed.empty());
    // The area redrawn is the band grown by 10 on each side: (30, 30), 100 by 80.
    EXPECT_EQ(host.redisplayed.back(), Rect(30, 30, 100, 80));
    host.redisplayed.clear();
    release({120, 100});
    EXPECT_EQ(selection(), IndexSet{0});
    // The release redraws that same area exactly once.
    ASSERT_EQ(host.redisplayed.size(), 1u);
    EXPECT_EQ(host.redisplayed.back(), Rect(30, 30, 100, 80));
}

// ---- Z-order

TEST_F(InteractionTest, APressedMarkGoesOnTopOfItsClassWithoutAnUndoStep)
{
    const auto lower = rectangle({50, 50, 100, 100});
    const auto upper = rectangle({120, 120, 100, 100});
    const auto label = text({300, 250}, QStringLiteral("Label"));
    seed({lower, upper, label});
    // The upper rectangle and the text start out selected.
    select({1, 2});

    // Command keeps the others selected; they must still be the same marks afterwards.
    press({50, 75}, Qt::ControlModifier);
    // The lower rectangle moved above the upper one but stays below the text.
    EXPECT_EQ(marks()[0], upper);
    EXPECT_EQ(marks()[1], lower);
    EXPECT_EQ(marks()[2], label);
    // The old indexes {1, 2} now read {0, 2} for the same two marks, and the pressed mark at 1
    // joins them.
    EXPECT_EQ(selection(), (IndexSet{0, 1, 2}));
    release({50, 75});
    EXPECT_FALSE(undo().canUndo());
    EXPECT_FALSE(undo().canRedo());
}

TEST_F(InteractionTest, AMarkAlreadyOnTopOfItsClassStaysWhereItIs)
{
    const auto lower = rectangle({50, 50, 100, 100});
    const auto upper = rectangle({120, 120, 100, 100});
    seed({lower, upper});
    // Counts removal notices from the graphics list while the click is handled.
    int removals = 0;
    const auto watch = document.observe(keys::graphics, [&](const Change& c) {
        removals += c.kind == ChangeKind::Removal ? 1 : 0;
    });
    // (220, 170) is on the right edge of the upper mark, which is already last in the list.
    click({220, 170});
    EXPECT_EQ(removals, 0);
    EXPECT_EQ(marks()[1], upper);
    EXPECT_EQ(selection(), IndexSet{1});
}

// ---- Gestures that do not end normally

TEST_F(InteractionTest, APressBeforeTheLastReleaseClosesTheLastGestureFirst)
{
    seed({rectangle({50, 50, 60, 40})});
    press({50, 70});
    drag({60, 80});
    // No release came (a second button, say): the move is finished as if it had.
    press({300, 250});
    drag({350, 280});
    release({350, 280});

    // Every group is closed, even though the move never got its release.
    EXPECT_EQ(undo().groupingLevel(), 0);
    // The press on empty canvas drew a new mark, recorded as its own step after the Move.
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add ArrowNormal"));
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Move"));
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(outlineOf(*marks().front()), Rect(50, 50, 60, 40));
}

TEST_F(InteractionTest, DragsAndReleasesWithoutAPressDoNothing)
{
    seed({rectangle({50, 50, 60, 40})});
    select({0});
    // The mark is selected but never pressed, so these events have no gesture to continue.
    drag({50, 70});
    drag({80, 90});
    release({80, 90});
    EXPECT_EQ(outlineOf(*marks().front()), Rect(50, 50, 60, 40));
    EXPECT_FALSE(undo().canUndo());
}

} // namespace
