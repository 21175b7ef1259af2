// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/interaction/CanvasCommands.h"

#include "InteractionFixture.h"
#include "editor/interaction/InteractionConstants.h"
#include "platform/base/core/NotificationCenter.h"
#include "support/LogCapture.h"

#include <functional>
#include <string>

using namespace scrivlet;
using scrivlet::test::InteractionTest;

namespace {

// The first handle stands for a mark's position, so comparing it before and after a command shows
// how far the mark moved; for the rectangles seeded here it equals the x and y of their rect, such
// as (50, 50).
Point origin(const Graphic& mark)
{
    return mark.handles()[0];
}

// Three marks, the first and the last selected.
class CommandsTest : public InteractionTest {
public:
    // The middle rectangle is left unselected so every test can check that a command touches only
    // the selected marks, index 0 and index 2.
    CommandsTest()
    {
        seed({rectangle({50, 50, 60, 40}), rectangle({200, 50, 60, 40}),
              rectangle({50, 180, 60, 40})});
        select({0, 2});
    }
    // Tests that go through the menu use this to call performAction and validateAction directly
    // instead of sending a key.
    CanvasCommands& commands() { return canvas.commands(); }
};

// ---- Arrow-key nudges

struct NudgeCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // The expected change in each selected mark's origin for one press of the key.
    Point delta;
};

// GoogleTest calls this to print a failing case by its name rather than as raw bytes.
void PrintTo(const NudgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Nudge : public CommandsTest, public ::testing::WithParamInterface<NudgeCase> {};

TEST_P(Nudge, MovesEverySelectedMark)
{
    // key returns whether the canvas took the key.
    EXPECT_TRUE(key(GetParam().key, GetParam().modifiers));
    EXPECT_EQ(origin(*marks()[0]), Point(50, 50) + GetParam().delta);
    // The unselected middle mark must stay where it was.
    EXPECT_EQ(origin(*marks()[1]), Point(200, 50));
    EXPECT_EQ(origin(*marks()[2]), Point(50, 180) + GetParam().delta);
    EXPECT_EQ(selection(), (IndexSet{0, 2}));
    // A grouping level of 0 means the nudge closed any undo group it opened.
    EXPECT_EQ(undo().groupingLevel(), 0);
}

// A plain arrow key moves by 1 and Shift multiplies the step by 10; Up adds to y, so (50, 50)
// becomes (50, 51), and Down subtracts.
INSTANTIATE_TEST_SUITE_P(
    Keys, Nudge,
    ::testing::Values(NudgeCase{"Left", Qt::Key_Left, Qt::NoModifier, {-1, 0}},
                      NudgeCase{"Right", Qt::Key_Right, Qt::NoModifier, {1, 0}},
                      NudgeCase{"UpIsTowardsLargerY", Qt::Key_Up, Qt::NoModifier, {0, 1}},
                      NudgeCase{"Down", Qt::Key_Down, Qt::NoModifier, {0, -1}},
                      NudgeCase{"ShiftLeft", Qt::Key_Left, Qt::ShiftModifier, {-10, 0}},
                      NudgeCase{"ShiftUp", Qt::Key_Up, Qt::ShiftModifier, {0, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

// Right moves the selected marks by (1, 0) and Shift-Up by (0, 10), to (51, 60) and (51, 190); the
// first undo takes back only the Shift-Up, and the second takes back the Right, leaving nothing
// more to undo.
TEST_F(CommandsTest, EachNudgeIsItsOwnUndoStep)
{
    key(Qt::Key_Right);
    key(Qt::Key_Up, Qt::ShiftModifier);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(origin(*marks()[0]), Point(51, 50));
    EXPECT_EQ(origin(*marks()[2]), Point(51, 180));
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(origin(*marks()[0]), Point(50, 50));
    EXPECT_FALSE(undo().canUndo());
}

// ---- Delete

struct DeleteCase {
    const char* name;
    // Sends the deletion in one of the three ways; it is handed the fixture so it can call key()
    // or commands().
    std::function<void(CommandsTest&)> send;
};

void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << c.name;
}

class Delete : public CommandsTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(Delete, RemovesTheSelectionAsOneStep)
{
    // Holds the marks in their order, so the survivor's identity and the order restored by undo
    // can be compared later.
    const auto before = marks();
    GetParam().send(*this);
    // The event is closed before the undo stack is inspected.
    endEvent();

    ASSERT_EQ(marks().size(), 1u);
    // The unselected middle mark survives as the same object.
    EXPECT_EQ(marks().front(), before[1]);
    EXPECT_TRUE(selection().isEmpty());
    // The step is named Delete whichever way started it, Backspace included.
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Delete"));
    ASSERT_TRUE(undo().undo());
    // One undo puts both removed marks back at their former places in the list.
    EXPECT_EQ(marks(), before);
    EXPECT_FALSE(undo().canUndo());
}

TEST_P(Delete, WithNothingSelectedLeavesNoStep)
{
    // With an empty selection, no key and no menu command may leave an empty undo step behind.
    select({});
    GetParam().send(*this);
    endEvent();
    EXPECT_EQ(marks().size(), 3u);
    EXPECT_FALSE(undo().canUndo());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Delete,
    ::testing::Values(
        DeleteCase{"DeleteKey", [](CommandsTest& t) { EXPECT_TRUE(t.key(Qt::Key_Delete)); }},
        DeleteCase{"Backspace", [](CommandsTest& t) { EXPECT_TRUE(t.key(Qt::Key_Backspace)); }},
        DeleteCase{"MenuCommand",
                   [](CommandsTest& t) {
                       // The menu path passes no sender.
                       t.commands().performAction(interaction::deleteAction, nullptr);
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// In {1, 7} only index 1 exists, so one mark goes and two remain; {9} names no mark at all, so
// nothing is removed and no step is added, which leaves exactly one undo.
TEST_F(CommandsTest, DeleteSkipsIndexesPastTheEndOfTheMarks)
{
    select({1, 7});
    key(Qt::Key_Delete);
    EXPECT_EQ(marks().size(), 2u);
    select({9});
    key(Qt::Key_Delete);
    EXPECT_EQ(marks().size(), 2u);
    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(undo().canUndo());
}

// ---- Escape and Select All

TEST_F(CommandsTest, EscapeEndsTheCropAndTheEditAndDeselects)
{
    // The text becomes the fourth mark, index 3.
    const auto label = text({300, 250}, QStringLiteral("Note"));
    seed({label});
    // An edit and a crop are both under way, so one Escape must end both.
    host.startEditingText(*label);
    host.beginCrop({10, 10});
    // The capture collects log output so the cancel message can be checked below.
    test::LogCapture log;

    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_EQ(host.crop(), nullptr);
    EXPECT_EQ(host.editingText(), nullptr);
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("cancelOperation in CanvasViewController")));
    // Escape removes nothing; the edited text stays as the fourth mark.
    EXPECT_EQ(marks().size(), 4u);
}

TEST_F(CommandsTest, EscapeWithNothingSelectedAnnouncesNoChange)
{
    select({});
    int announcements = 0;
    // Counts every selection-change notice posted for the controller while Escape is handled.
    const auto token = NotificationCenter::defaultCenter().observe(
        notifications::selectionIndexesChanged, &controller,
        [&](const Notification&) { ++announcements; });
    key(Qt::Key_Escape);
    // Deselecting an already empty selection posts no notice.
    EXPECT_EQ(announcements, 0);
}

TEST_F(CommandsTest, SelectAllSelectsEveryMark)
{
    // Select All reaches the marks that were not selected, here index 1.
    commands().performAction(interaction::selectAllAction, nullptr);
    EXPECT_EQ(selection(), (IndexSet{0, 1, 2}));
}

// ---- Return and Enter, Space, other keys

struct ReturnCase {
    const char* name;
    int key;
    std::function<void(CommandsTest&)> setUp;
    // Whether key() should report the key as taken.
    bool taken;
    // Whether the key should start editing the seeded text.
    bool editsTheText;
    // How many times the crop is expected to be committed, read from host.doCropCount.
    int commits;
};

void PrintTo(const ReturnCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReturnKey : public CommandsTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnKey, CommitsTheCropOrEditsTheOneSelectedText)
{
    // The text is seeded as index 3, after the three rectangles.
    const auto label = text({300, 250}, QStringLiteral("Note"));
    seed({label});
    select({});
    GetParam().setUp(*this);
    // Remembered so that a case which must not start an edit can check that the edit in progress
    // stays the same, including none.
    const Text* editedBefore = host.editingText();

    EXPECT_EQ(key(GetParam().key), GetParam().taken);
    EXPECT_EQ(host.doCropCount, GetParam().commits);
    if (GetParam().editsTheText)
        EXPECT_EQ(host.editingText(), label.get());
    else
        EXPECT_EQ(host.editingText(), editedBefore);
}

// Return and Enter act alike: only a selection of exactly one text that is not already being
// edited starts an edit, and a lone rectangle or a mixed selection leaves the key untaken; during
// a crop, Return commits the crop once and starts no edit, even with the text selected.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReturnKey,
    ::testing::Values(ReturnCase{"OneTextSelected", Qt::Key_Return,
                                 [](CommandsTest& t) { t.select({3}); }, true, true, 0},
                      ReturnCase{"EnterToo", Qt::Key_Enter, [](CommandsTest& t) { t.select({3}); },
                                 true, true, 0},
                      ReturnCase{"OneRectangleSelected", Qt::Key_Return,
                                 [](CommandsTest& t) { t.select({0}); }, false, false, 0},
                      ReturnCase{"TextAndRectangleSelected", Qt::Key_Return,
                                 [](CommandsTest& t) {
                                     t.select({0, 3});
                                 },
                                 false, false, 0},
                      ReturnCase{"TextAlreadyEdited", Qt::Key_Return,
                                 [](CommandsTest& t) {
                                     // Index 3 is the text seeded by the test.
                                     t.host.startEditingText(static_cast<Text&>(*t.marks()[3]));
                                 },
                                 false, false, 0},
                      ReturnCase{"WhileCropping", Qt::Key_Return,
                                 [](CommandsTest& t) {
                                     t.select({3});
                                     t.host.beginCrop({10, 10});
                                 },
                                 true, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Space is taken each time and toggles playback, twice here; keys with no command, such as A and
// Tab, return false and leave the selection as it was.
TEST_F(CommandsTest, SpacePlaysOrPausesAndOtherKeysPassOn)
{
    EXPECT_TRUE(key(Qt::Key_Space));
    EXPECT_TRUE(key(Qt::Key_Space));
    EXPECT_EQ(host.playbackToggles, 2);
    EXPECT_FALSE(key(Qt::Key_A));
    EXPECT_FALSE(key(Qt::Key_Tab));
    EXPECT_EQ(selection(), (IndexSet{0, 2}));
}

// ---- Menu validation

struct ValidationCase {
    const char* name;
    // Puts the canvas into the state under test before the action is checked.
    std::function<void(CommandsTest&)> setUp;
    QString action;
    // Whether validateAction is expected to enable the action.
    bool enabled;
};

void PrintTo(const ValidationCase& c, std::ostream* os)
{
    *os << c.name;
}

class Validation : public CommandsTest, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(Validation, EnablesTheCommandsThatCanAct)
{
    GetParam().setUp(*this);
    // Each action here is one the commands answer to, so only the enabled flag differs between
    // cases.
    EXPECT_TRUE(commands().respondsToAction(GetParam().action));
    EXPECT_EQ(commands().validateAction(GetParam().action, nullptr), GetParam().enabled);
}

void nothing(CommandsTest&) {}
void deselect(CommandsTest& t)
{
    t.select({});
}
void cropping(CommandsTest& t)
{
    t.host.beginCrop({10, 10});
}
void editing(CommandsTest& t)
{
    const auto label = t.text({300, 250}, QStringLiteral("Note"));
    t.seed({label});
    t.host.startEditingText(*label);
}
// Deleting all three marks leaves a document with nothing to select.
void emptyDocument(CommandsTest& t)
{
    t.select({0, 1, 2});
    t.key(Qt::Key_Delete);
}

// A crop disables Delete, Select All and Cancel; an edit disables Delete, Select All and moves but
// enables Cancel; moving stays enabled even without a selection, and Select All needs at least one
// mark.
INSTANTIATE_TEST_SUITE_P(
    States, Validation,
    ::testing::Values(
        ValidationCase{"DeleteWithSelection", nothing, interaction::deleteAction, true},
        ValidationCase{"DeleteWithoutSelection", deselect, interaction::deleteAction, false},
        ValidationCase{"DeleteBackwardWithoutSelection", deselect,
                       interaction::deleteBackwardAction, false},
        ValidationCase{"SelectAllWithMarks", deselect, interaction::selectAllAction, true},
        ValidationCase{"SelectAllWithoutMarks", emptyDocument, interaction::selectAllAction, false},
        ValidationCase{"MoveWithoutSelection", deselect, interaction::moveLeftAction, true},
        ValidationCase{"DeleteWhileCropping", cropping, interaction::deleteAction, false},
        ValidationCase{"SelectAllWhileCropping", cropping, interaction::selectAllAction, false},
        ValidationCase{"CancelWhileCropping", cropping, interaction::cancelOperationAction, false},
        ValidationCase{"DeleteWhileEditing", editing, interaction::deleteAction, false},
        ValidationCase{"SelectAllWhileEditing", editing, interaction::selectAllAction, false},
        ValidationCase{"MoveWhileEditing", editing, interaction::moveUpAction, false},
        ValidationCase{"CancelWhileEditing", editing, interaction::cancelOperationAction, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Names outside this set, including the close spelling with a colon, are not answered, so they can
// go on to whatever handles them.
TEST_F(CommandsTest, AnswersOnlyItsOwnActions)
{
    EXPECT_FALSE(commands().respondsToAction(QStringLiteral("undo")));
    EXPECT_FALSE(commands().respondsToAction(QStringLiteral("delete:")));
}

} // namespace
