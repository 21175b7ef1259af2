// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/interaction/InteractionConstants.h"
#include "editor/text/TextEditingView.h"
#include "platform/framework/responder/ResponderChain.h"

#include "CanvasFixture.h"

#include <QMouseEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace scrivlet::test {
namespace {

// The canvas widget driven by real Qt events: what the widget adds to the gestures is the
// routing, the flip to y-up points and the double click.
class CanvasViewEventsTest : public CanvasFixture {
protected:
    // Sends one mouse event straight to the canvas widget and settles, so work the canvas defers
    // runs before the next event; `held` is the buttons still down after the event, so a release
    // passes Qt::NoButton.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        // Moves name no changed button, while presses and releases name the left one; the global
        // point is mapped from the widget point so both positions agree.
        QMouseEvent event(type, QPointF(at), canvas().mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&canvas(), &event);
        settle();
    }
    void dragOnCanvas(QPoint from, QPoint to)
    {
        // Press, a move to the midpoint, a move to the end, then release: the midpoint move makes
        // this a real drag rather than a jump from press to release.
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
};

TEST_F(CanvasViewEventsTest, ADragOnTheWidgetDrawsAMarkWhereThePointerWent)
{
    window.setCurrentTool(Tool::Rectangle);
    // y-down (50, 50) to (150, 120) on a canvas 300 points tall.
    dragOnCanvas({50, 50}, {150, 120});

    ASSERT_EQ(marks().size(), 1u);
    const auto& corners = marks()[0]->handles();
    // The corner handles may come in any order, so the rectangle is standardized before comparing.
    const Rect drawn = Rect::fromPoints(corners[0], corners[2]).standardized();
    // The flip to y-up on a 300-point canvas: y 50 becomes 250 and y 120 becomes 180, giving
    // origin (50, 180), 100 wide and 70 tall.
    EXPECT_EQ(drawn, Rect(50, 180, 100, 70));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add ShapeRectangle"));
}

TEST_F(CanvasViewEventsTest, ADoubleClickOnATextStartsEditingIt)
{
    auto text = std::static_pointer_cast<Text>(Text::descriptor().create({100, 200}));
    text->setContents(QStringLiteral("Hello"));
    text->setSizeToMatchContents();
    seed({text});
    window.setCurrentTool(Tool::Arrow);
    // QTest takes widget points, so the text's y-up bounds are flipped to y-down before taking
    // their centre.
    const QPoint inside = ViewGeometry::toQt(text->bounds(), canvas().height()).center().toPoint();

    QTest::mouseDClick(&canvas(), Qt::LeftButton, Qt::NoModifier, inside);
    settle();
    EXPECT_EQ(canvasController().editingText(), text.get());
    ASSERT_NE(canvasController().textView(), nullptr);
    EXPECT_TRUE(canvasController().textView()->isVisible());
}

TEST_F(CanvasViewEventsTest, KeysReachTheCanvasWhileTheControllerHoldsTheFocus)
{
    auto text = std::static_pointer_cast<Text>(Text::descriptor().create({300, 200}));
    seed({Marks::withCorners(ShapeRectangle::descriptor(), Rect(40, 40, 60, 50)), text});
    canvasController().startEditingText(*text);
    settle();
    // Ending the edit leaves the focus on the scroll view, not the canvas.
    canvasController().stopEditingText();
    settle();
    ASSERT_TRUE(canvasController().scrollView()->hasFocus());

    window.setSelectionIndexes({0});
    // Only the selected rectangle goes; the text at index 1 stays.
    QTest::keyClick(canvasController().scrollView(), Qt::Key_Delete);
    settle();
    ASSERT_EQ(marks().size(), 1u);
    EXPECT_EQ(marks()[0], text);
    EXPECT_EQ(undo().undoActionName(), interaction::deleteActionName);
}

TEST_F(CanvasViewEventsTest, TheCanvasCommandsAnswerThroughTheResponderChain)
{
    seed({Marks::withCorners(ShapeRectangle::descriptor(), Rect(40, 40, 60, 50)),
          Marks::withCorners(ShapeCircle::descriptor(), Rect(140, 40, 60, 50))});
    ResponderChain& chain = ResponderChain::shared();
    // Delete validates only while something is selected, so it turns on after Select All picks
    // both marks.
    EXPECT_FALSE(chain.validateAction(interaction::deleteAction, nullptr, &canvas()))
        << "nothing selected";
    EXPECT_TRUE(chain.sendAction(interaction::selectAllAction, nullptr, &canvas()));
    EXPECT_EQ(window.selectionIndexes(), (IndexSet{0, 1}));
    EXPECT_TRUE(chain.validateAction(interaction::deleteAction, nullptr, &canvas()));
}

} // namespace
} // namespace scrivlet::test
