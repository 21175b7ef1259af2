// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/interaction/CanvasInteraction.h"

#include "InteractionFixture.h"
#include "model/helpers/Cursors.h"

#include <functional>
#include <optional>
#include <string>

using namespace scrivlet;
using scrivlet::test::InteractionTest;
using scrivlet::test::outlineOf;

namespace {

// ---- The crop seam

TEST_F(InteractionTest, TheCropToolDrawsACropInsteadOfAMark)
{
    // The rectangle is selected first so the test can see the crop press clear the selection.
    seed({rectangle({300, 200, 50, 50})});
    useTool(Tool::Crop);
    select({0});
    press({100, 100});
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_EQ(canvas.panType(), PanType::CreateCrop);
    // The new crop is sized through its own creation handle, not a mark's.
    EXPECT_EQ(canvas.resizeHandle(), CropTarget::kCreationSizingHandle);
    drag({200, 180});
    release({200, 180});

    ASSERT_NE(host.fakeCrop(), nullptr);
    // The drag from (100, 100) to (200, 180) gives a crop 100 wide and 80 tall.
    EXPECT_EQ(host.fakeCrop()->rect(), Rect(100, 100, 100, 80));
    EXPECT_EQ(marks().size(), 1u);
    // A crop is not a mark and adds no undo step.
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(InteractionTest, ATooSmallCropIsDropped)
{
    useTool(Tool::Crop);
    // A drag 10 wide and 1 tall is too small to keep as a crop.
    gesture({100, 100}, {110, 101});
    EXPECT_EQ(host.crop(), nullptr);
}

TEST_F(InteractionTest, WithoutACropOnOfferTheCropToolStartsNothing)
{
    // With no crop on offer, a press with the crop tool starts no pan and makes no mark.
    host.offersCrop = false;
    useTool(Tool::Crop);
    press({100, 100});
    EXPECT_EQ(canvas.panType(), PanType::None);
    release({100, 100});
    EXPECT_TRUE(marks().empty());
}

struct CropPressCase {
    const char* name;
    Point at;
    int clickCount;
    Qt::KeyboardModifiers modifiers;
    PanType pan;
    // The handle the press should pick: -1 inside the crop, and the handle number for a press
    // outside it.
    int handle;
    // How many times the crop should be committed.
    int commits;
};

void PrintTo(const CropPressCase& c, std::ostream* os)
{
    *os << c.name;
}

class PressWithCrop : public InteractionTest,
                      public ::testing::WithParamInterface<CropPressCase> {};

TEST_P(PressWithCrop, DrivesTheCropBeforeAnythingElse)
{
    const CropPressCase& c = GetParam();
    // A mark under the crop must not be what the press takes.
    seed({rectangle({100, 100, 60, 40})});
    useTool(Tool::Crop);
    // The drag gives a crop from (50, 50) that is 200 by 150, covering the seeded rectangle.
    gesture({50, 50}, {250, 200});
    ASSERT_NE(host.fakeCrop(), nullptr);

    press(c.at, c.modifiers, c.clickCount);
    // Each press first gives focus to the crop, once here.
    EXPECT_EQ(host.cropFocusCount, 1);
    EXPECT_EQ(canvas.panType(), c.pan);
    EXPECT_EQ(canvas.resizeHandle(), c.handle);
    EXPECT_EQ(host.doCropCount, c.commits);
    EXPECT_TRUE(selection().isEmpty());
    if (c.pan == PanType::MoveCrop) {
        EXPECT_EQ(host.cursor.shape(), Qt::ClosedHandCursor);
    }
    // A committed crop may be gone, so the press it received is checked only when it is still
    // there.
    if (host.fakeCrop()) {
        EXPECT_EQ(host.fakeCrop()->lastPress, std::make_pair(c.handle, c.at));
    }
    release(c.at);
    // No case may move or resize the rectangle lying under the crop.
    EXPECT_EQ(outlineOf(*marks().front()), Rect(100, 100, 60, 40));
}

// Inside the crop a press moves it, with or without Shift; the outside point (300, 250) lies past
// its corner and resizes through handle 4; a double click inside commits once and starts no pan.
INSTANTIATE_TEST_SUITE_P(
    Presses, PressWithCrop,
    ::testing::Values(
        CropPressCase{"InsideMoves", {100, 120}, 1, Qt::NoModifier, PanType::MoveCrop, -1, 0},
        CropPressCase{"InsideWithShiftStillMoves",
                      {100, 120},
                      1,
                      Qt::ShiftModifier,
                      PanType::MoveCrop,
                      -1,
                      0},
        CropPressCase{"OutsideResizes", {300, 250}, 1, Qt::NoModifier, PanType::ResizeCrop, 4, 0},
        CropPressCase{
            "DoubleClickInsideCommits", {100, 120}, 2, Qt::NoModifier, PanType::None, -1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InteractionTest, DraggingInsideTheCropMovesIt)
{
    useTool(Tool::Crop);
    gesture({50, 50}, {250, 200});
    // The drag from (100, 100) to (130, 90) moves the crop by (30, -10), from (50, 50) to (80,
    // 40), keeping its 200 by 150 size.
    gesture({100, 100}, {130, 90});
    EXPECT_EQ(host.fakeCrop()->rect(), Rect(80, 40, 200, 150));
}

TEST_F(InteractionTest, ChangingToAnotherToolEndsTheCrop)
{
    useTool(Tool::Crop);
    gesture({50, 50}, {250, 200});
    // Reporting a change to the same tool keeps the crop; only a real change to another tool ends
    // it.
    canvas.toolDidChange(Tool::Crop, Tool::Crop);
    EXPECT_NE(host.crop(), nullptr);
    useTool(Tool::Arrow);
    EXPECT_EQ(host.crop(), nullptr);
}

// ---- The cursor

struct CursorCase {
    const char* name;
    std::function<void(InteractionTest&)> setUp;
    // Where the pointer is; on the second mark (a text) when unset.
    std::optional<Point> at;
    // Built in a function so the cursor is made when the test runs.
    std::function<QCursor()> expected;
};

void PrintTo(const CursorCase& c, std::ostream* os)
{
    *os << c.name;
}

class CanvasCursor : public InteractionTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CanvasCursor, FollowsThePriorityOfCropMarkToolAndArrow)
{
    seed({InteractionTest::rectangle({50, 50, 60, 40}), text({250, 150}, QStringLiteral("Hi"))});
    GetParam().setUp(*this);
    const auto* label = static_cast<const Text*>(marks()[1].get());
    // Moving the pointer makes the canvas choose the cursor shown on the host.
    canvas.mouseMoved(GetParam().at.value_or(label->bounds().center()));
    EXPECT_EQ(host.cursor, GetParam().expected());
}

QCursor shape(Qt::CursorShape s)
{
    return QCursor(s);
}

// A crop comes before the mark under it, a mark's corner or body comes before the tool, and the
// tool decides on empty canvas; a text that is being edited is passed over as if the canvas were
// empty there, and a blocked or missing tool gives the plain arrow.
INSTANTIATE_TEST_SUITE_P(
    Priority, CanvasCursor,
    ::testing::Values(
        CursorCase{"MarkCorner", [](InteractionTest&) {}, Point(50, 50),
                   [] { return Cursors::sharedInstance().resizeTopRightBottomLeft(); }},
        CursorCase{"MarkBody", [](InteractionTest&) {}, Point(50, 70),
                   [] { return shape(Qt::OpenHandCursor); }},
        CursorCase{"EmptyCanvasArrowTool", [](InteractionTest&) {}, Point(300, 50),
                   [] { return shape(Qt::CrossCursor); }},
        CursorCase{"EmptyCanvasTextTool", [](InteractionTest& t) { t.useTool(Tool::Text); },
                   Point(300, 50), [] { return shape(Qt::IBeamCursor); }},
        CursorCase{"TextToolBlockedBySelection",
                   [](InteractionTest& t) {
                       t.useTool(Tool::Text);
                       t.canvas.setOverrideCreationBlock(false);
                       t.select({0});
                   },
                   Point(300, 50), [] { return shape(Qt::ArrowCursor); }},
        CursorCase{"NoTool", [](InteractionTest& t) { t.useTool(Tool::None); }, Point(300, 50),
                   [] { return shape(Qt::ArrowCursor); }},
        CursorCase{"TextBody", [](InteractionTest&) {}, std::nullopt,
                   [] { return shape(Qt::OpenHandCursor); }},
        CursorCase{
            "TheEditedTextIsLookedThrough",
            [](InteractionTest& t) { t.host.startEditingText(static_cast<Text&>(*t.marks()[1])); },
            std::nullopt, [] { return shape(Qt::CrossCursor); }},
        CursorCase{"CropBeforeMarks",
                   [](InteractionTest& t) {
                       t.useTool(Tool::Crop);
                       t.gesture({200, 100}, {300, 200});
                   },
                   Point(50, 70), [] { return shape(Qt::SizeBDiagCursor); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InteractionTest, EveryReleaseUpdatesTheCursor)
{
    seed({rectangle({50, 50, 60, 40})});
    // After the move the pointer is still over the rectangle's body.
    gesture({50, 70}, {80, 90});
    EXPECT_EQ(host.cursor.shape(), Qt::OpenHandCursor);
    // The new rectangle's top-right corner is under the pointer.
    useTool(Tool::Rectangle);
    // The drag ends at (350, 280), the corner with the larger x and y.
    gesture({300, 250}, {350, 280});
    EXPECT_EQ(host.cursor, Cursors::sharedInstance().resizeTopRightBottomLeft());
}

} // namespace
