// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/interaction/CanvasInteraction.h"

#include "InteractionFixture.h"

#include <string>

using namespace scrivlet;
using scrivlet::test::InteractionTest;
using scrivlet::test::outlineOf;

namespace {

// ---- Creating each kind of mark

struct CreateCase {
    // The tool chosen before the drag.
    Tool tool;
    // The class name the new mark must report; it also fills the undo step's name, as in "Add
    // Pen".
    const char* className;
};

// GoogleTest prints a failing case by the mark's class name.
void PrintTo(const CreateCase& c, std::ostream* os)
{
    *os << c.className;
}

class CreateEachKind : public InteractionTest, public ::testing::WithParamInterface<CreateCase> {};

// A drag from (100, 100) to (200, 180) is large enough for every kind of mark to be kept.
TEST_P(CreateEachKind, DragMakesOneMarkThatOneUndoTakesBack)
{
    useTool(GetParam().tool);
    gesture({100, 100}, {200, 180});

    ASSERT_EQ(marks().size(), 1u);
    const auto mark = marks().front();
    EXPECT_EQ(mark->graphicClass().name, GetParam().className);
    // After release no mark is left in creation and no pan is under way.
    EXPECT_EQ(canvas.creatingGraphic(), nullptr);
    EXPECT_EQ(canvas.panType(), PanType::None);
    // The drag opened an undo group and the release must have closed it.
    EXPECT_EQ(undo().groupingLevel(), 0);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add %1").arg(GetParam().className));
    // A new text is edited at once, and so selected; every other new mark is not.
    if (GetParam().tool == Tool::Text) {
        EXPECT_EQ(host.editingText(), mark.get());
        EXPECT_EQ(selection(), IndexSet{0});
    } else {
        EXPECT_EQ(host.editingText(), nullptr);
        EXPECT_TRUE(selection().isEmpty());
    }

    // Undoing the step removes the new mark, and its name moves to the redo side unchanged.
    ASSERT_TRUE(undo().undo());
    EXPECT_TRUE(marks().empty());
    EXPECT_FALSE(undo().canUndo());
    EXPECT_EQ(undo().redoActionName(), QStringLiteral("Add %1").arg(GetParam().className));
}

// One case for each tool that makes a mark, paired with the class its marks belong to.
INSTANTIATE_TEST_SUITE_P(
    Tools, CreateEachKind,
    ::testing::Values(CreateCase{Tool::Arrow, "ArrowNormal"}, CreateCase{Tool::Line, "ArrowLine"},
                      CreateCase{Tool::RectangleOverlay, "OverlayRectangle"},
                      CreateCase{Tool::OvalOverlay, "OverlayCircle"},
                      CreateCase{Tool::Rectangle, "ShapeRectangle"},
                      CreateCase{Tool::Oval, "ShapeCircle"}, CreateCase{Tool::Pen, "Pen"},
                      CreateCase{Tool::Text, "Text"}, CreateCase{Tool::Pixelate, "Pixelate"}));

TEST_F(InteractionTest, TheNewMarkFollowsThePointerWhileItIsDrawn)
{
    useTool(Tool::Rectangle);
    press({100, 100});
    drag({160, 140});
    ASSERT_NE(canvas.creatingGraphic(), nullptr);
    EXPECT_EQ(canvas.panType(), PanType::CreateMark);
    // From (100, 100) to (160, 140) the rectangle is 60 wide and 40 tall.
    EXPECT_EQ(outlineOf(*canvas.creatingGraphic()), Rect(100, 100, 60, 40));
    // Dragged back over the start, the rectangle turns over and the pointer keeps its corner.
    drag({70, 80});
    // The fixed corner stays at (100, 100), so the pointer at (70, 80) gives a rect from 70 to 100
    // and 80 to 100, that is 30 by 20.
    EXPECT_EQ(outlineOf(*canvas.creatingGraphic()), Rect(70, 80, 30, 20));
    // The handle being dragged switches to 0, the corner now under the pointer.
    EXPECT_EQ(canvas.resizeHandle(), 0);
    release({70, 80});
    // The released mark keeps the turned-over shape.
    EXPECT_EQ(outlineOf(*marks().front()), Rect(70, 80, 30, 20));
}

// ---- A mark too small to keep

struct TooSmallCase {
    Tool tool;
    Point releaseAt;
};

class TooSmallMark : public InteractionTest, public ::testing::WithParamInterface<TooSmallCase> {};

TEST_P(TooSmallMark, LeavesNoMarkAndNoUndoStep)
{
    // An earlier step whose name must survive.
    seed({rectangle({300, 200, 50, 50})});
    // Drags the seeded rectangle by (10, 5), leaving a Move step on the undo stack.
    gesture({300, 220}, {310, 225});
    ASSERT_EQ(undo().undoActionName(), QStringLiteral("Move"));

    useTool(GetParam().tool);
    press({100, 100});
    drag(GetParam().releaseAt);
    release(GetParam().releaseAt);

    // Only the seeded rectangle remains; the dropped mark left neither a mark nor an open group.
    EXPECT_EQ(marks().size(), 1u);
    EXPECT_EQ(undo().groupingLevel(), 0);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Move"));
    // Nothing was undone, so there is nothing to redo either.
    EXPECT_FALSE(undo().canRedo());
    ASSERT_TRUE(undo().undo());
    // The step on top is still the Move, which puts the rectangle back.
    EXPECT_EQ(outlineOf(*marks().front()), Rect(300, 200, 50, 50));
}

INSTANTIATE_TEST_SUITE_P(Tools, TooSmallMark,
                         ::testing::Values(TooSmallCase{Tool::Arrow, {100, 100}},
                                           TooSmallCase{Tool::Line, {104, 104}},
                                           TooSmallCase{Tool::RectangleOverlay, {100, 100}},
                                           TooSmallCase{Tool::OvalOverlay, {103, 103}},
                                           TooSmallCase{Tool::Rectangle, {103, 105}},
                                           TooSmallCase{Tool::Oval, {100, 100}},
                                           TooSmallCase{Tool::Pixelate, {115, 100}}));

TEST_F(InteractionTest, ATooSmallMarkAfterABlankTextEditTakesOnlyItselfBack)
{
    // The press ends the edit, which removes the blank text as part of the press's own event;
    // the arrow's creation then lies inside that event's group.
    const auto blank = text({50, 50}, QStringLiteral("Note"));
    seed({blank});
    // Contents made only of spaces count as blank, so ending the edit removes the text.
    blank->setContents(QStringLiteral("   "));
    host.startEditingText(*blank);
    useTool(Tool::Arrow);

    // A click with the arrow tool makes an arrow of zero length, which is dropped.
    click({300, 250});

    EXPECT_TRUE(marks().empty());
    EXPECT_EQ(undo().groupingLevel(), 0);
    // One undo brings back the blank text, and no second step is left behind for the dropped
    // arrow.
    ASSERT_TRUE(undo().undo());
    ASSERT_EQ(marks().size(), 1u);
    EXPECT_EQ(marks().front(), blank);
    EXPECT_FALSE(undo().canUndo());
}

// ---- Creation blocking for Pen and Text

struct BlockCase {
    const char* name;
    Tool tool;
    // Whether the tool was chosen just before the press, which still allows creating once.
    bool justSwitched;
    // Whether the canvas holds the keyboard, set through host.firstResponder.
    bool canvasFocused;
    bool marksSelected;
    // Whether the drag is expected to make a second mark beside the seeded one.
    bool creates;
};

void PrintTo(const BlockCase& c, std::ostream* os)
{
    *os << c.name;
}

class CreationBlocking : public InteractionTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(CreationBlocking, DecidesWhetherAPressOnEmptyCanvasCreates)
{
    const BlockCase& c = GetParam();
    seed({rectangle({300, 200, 50, 50})});
    useTool(c.tool);
    // Taking the permission away stands for a tool that was chosen earlier.
    if (!c.justSwitched)
        canvas.setOverrideCreationBlock(false);
    host.firstResponder = c.canvasFocused;
    select(c.marksSelected ? IndexSet{0} : IndexSet{});

    gesture({50, 50}, {150, 120});

    EXPECT_EQ(marks().size(), c.creates ? 2u : 1u);
    if (!c.creates) {
        // A press that is blocked from creating still clears the selection.
        EXPECT_TRUE(selection().isEmpty());
    }
    // The press used the permission up either way.
    EXPECT_FALSE(canvas.overrideCreationBlock());
}

// Pen and Text create despite a selection only when just chosen, and never when the canvas lacks
// focus; Rectangle and Arrow create whatever the focus, permission and selection.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreationBlocking,
    ::testing::Values(BlockCase{"PenJustChosenWithSelection", Tool::Pen, true, true, true, true},
                      BlockCase{"PenLaterWithSelection", Tool::Pen, false, true, true, false},
                      BlockCase{"PenLaterWithoutSelection", Tool::Pen, false, true, false, true},
                      BlockCase{"PenWithoutFocus", Tool::Pen, true, false, false, false},
                      BlockCase{"TextJustChosenWithSelection", Tool::Text, true, true, true, true},
                      BlockCase{"TextLaterWithSelection", Tool::Text, false, true, true, false},
                      BlockCase{"TextWithoutFocus", Tool::Text, true, false, false, false},
                      BlockCase{"RectangleIsNeverBlocked", Tool::Rectangle, false, false, true,
                                true},
                      BlockCase{"ArrowIsNeverBlocked", Tool::Arrow, false, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InteractionTest, WithTheTextToolThePressThatEndsAnEditOnlyDeselects)
{
    useTool(Tool::Text);
    // The first drag makes a text and starts editing it, which hands the keyboard to the text
    // field.
    gesture({50, 200}, {150, 240});
    ASSERT_EQ(marks().size(), 1u);
    ASSERT_NE(host.editingText(), nullptr);

    // The text field had the keyboard; this press ends the edit and gives it back to the canvas.
    click({300, 50});
    EXPECT_EQ(host.editingText(), nullptr);
    EXPECT_EQ(marks().size(), 1u);
    EXPECT_TRUE(selection().isEmpty());

    // Now that the canvas has the keyboard again, the same tool makes a new text and edits it.
    gesture({300, 50}, {350, 80});
    EXPECT_EQ(marks().size(), 2u);
    EXPECT_EQ(host.editingText(), marks().back().get());
}

TEST_F(InteractionTest, APressOutsideTheCanvasStartsNothingAndKeepsThePermission)
{
    seed({rectangle({300, 200, 50, 50})});
    useTool(Tool::Pen);
    select({0});
    // x = -1 lies outside the canvas, so the press is ignored and the drag and release that follow
    // do nothing.
    press({-1, 50});
    EXPECT_FALSE(canvas.isMouseDown());
    drag({100, 100});
    release({100, 100});
    EXPECT_EQ(marks().size(), 1u);
    EXPECT_EQ(selection(), IndexSet{0});
    // An ignored press does not use up the permission, so the next drag creates despite the
    // selection.
    EXPECT_TRUE(canvas.overrideCreationBlock());

    gesture({50, 50}, {120, 90});
    EXPECT_EQ(marks().size(), 2u);
}

TEST_F(InteractionTest, NoToolLeavesTheSelectionAlone)
{
    seed({rectangle({300, 200, 50, 50})});
    // With no tool, a drag on empty canvas neither creates nor deselects.
    useTool(Tool::None);
    select({0});
    gesture({50, 50}, {120, 90});
    EXPECT_EQ(marks().size(), 1u);
    EXPECT_EQ(selection(), IndexSet{0});
}

// ---- Text editing

TEST_F(InteractionTest, ADoubleClickOnATextEditsIt)
{
    const auto label = text({100, 100}, QStringLiteral("Hello"));
    seed({rectangle({250, 50, 60, 40}), label});
    // The centre of the text's bounds is sure to lie on the text.
    const Point inside = label->bounds().center();

    doubleClick(inside);

    EXPECT_EQ(host.editingText(), label.get());
    EXPECT_EQ(selection(), IndexSet{1});
    EXPECT_EQ(canvas.panType(), PanType::None);
    // Starting an edit adds no undo step.
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(InteractionTest, ADoubleClickOnAnyOtherMarkJustMovesIt)
{
    seed({rectangle({250, 50, 60, 40})});
    click({250, 70});
    // The first click selects the rectangle; a second press with a click count of 2 starts a move
    // instead of an edit.
    press({250, 70}, Qt::NoModifier, 2);
    EXPECT_EQ(canvas.panType(), PanType::MoveMarks);
    EXPECT_EQ(host.editingText(), nullptr);
    release({250, 70});
}

} // namespace
