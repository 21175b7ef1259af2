// SPDX-License-Identifier: GPL-3.0-or-later
// The selection views' states as the user moves through them: what the control says and draws
// in each, when the recording is asked for, and how the views of two screens keep one state.
// Time is a manual clock, so the 0.25-second start and the progress line run without waiting.
#include "app/record/RecordScreenView.h"
#include "app/AppConstants.h"
#include "app/ShortcutSettings.h"
#include "app/record/RecordScreenControlView.h"
#include "app/record/RecordScreenDelegate.h"
#include "app/record/RecordScreenSelectionView.h"
#include "platform/base/concurrency/ManualClock.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/framework/settings/StoredShortcut.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/keyboard/ModifierFlags.h"
#include "platform/services/keyboard/Shortcut.h"

#include "support/SettingsGuard.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace scrivlet;
using namespace std::chrono_literals;

namespace {

// Records each requested rectangle and counts stops and cancels, so tests can check what a view
// asked for.
class FakeDelegate : public RecordScreenDelegate {
public:
    void beginRecordingSelectedScreenAreaRect(QRectF rect, QScreen*) override
    {
        begun.push_back(rect);
    }
    void stopRecording() override { ++stops; }
    void cancel() override { ++cancels; }

    std::vector<QRectF> begun;
    int stops = 0;
    int cancels = 0;
};

// Each test advances m_clock to run the views' timers. Views hold a pointer to m_delegate, so each
// view is a local in its test and destroyed before the fixture.
class RecordScreenViewTest : public testing::Test {
protected:
    // The shortcuts' defaults, as start-up registers them.
    static void SetUpTestSuite() { ShortcutSettings::registerDefaults(UserDefaults::standard()); }

    std::unique_ptr<RecordScreenView> makeView()
    {
        // A view with an empty image and no parent, sized to the 1280 x 800 test screen.
        auto view = std::make_unique<RecordScreenView>(&m_delegate, QImage(), nullptr);
        view->resize(1280, 800);
        return view;
    }

    static void dragOn(RecordScreenView& view, QPoint from, QPoint to)
    {
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
        // The move lists LeftButton among its held buttons, so the view sees it as part of a drag;
        // both positions come from the same point.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view.mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, to);
    }

    static void pressEscape(RecordScreenView& view)
    {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &escape);
    }

    ManualClock m_clock;
    FakeDelegate m_delegate;
};

} // namespace

TEST_F(RecordScreenViewTest, TheControlSaysAndDrawsWhatEachStateIs)
{
    auto view = makeView();
    RecordScreenControlView* control = view->controlView();
    RecordScreenSelectionView* selection = view->selectionView();
    // Before any drag, the state is Selecting and the control already has its text and the
    // recording shortcut.
    EXPECT_EQ(view->state(), RecordScreenState::Selecting);
    EXPECT_EQ(control->text(), QStringLiteral("RECORD"));
    EXPECT_EQ(control->shortcutText(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_8).toString(QKeySequence::NativeText))
        << "the recording shortcut";
    EXPECT_TRUE(control->geometry().isEmpty()) << "no control before a selection";

    dragOn(*view, QPoint(100, 100), QPoint(420, 340));
    // Dragging from (100, 100) to (420, 340) selects 320 x 240.
    EXPECT_EQ(selection->selectionFrame(), QRect(100, 100, 320, 240));
    EXPECT_EQ(control->geometry().size(), QSize(180, 34));

    view->controlClicked();
    EXPECT_EQ(view->state(), RecordScreenState::Starting);
    EXPECT_EQ(control->text(), QStringLiteral("RECORD")) << "starting keeps the text";
    // 249 ms is one millisecond short of the quarter-second start.
    m_clock.advance(249ms);
    EXPECT_TRUE(m_delegate.begun.empty()) << "the recording is asked for after 0.25 s";
    view->controlClicked();
    EXPECT_EQ(view->state(), RecordScreenState::Starting) << "a click while starting is ignored";

    // The last millisecond reaches 250 ms, and the recording is asked for with the selected
    // rectangle.
    m_clock.advance(1ms);
    EXPECT_EQ(view->state(), RecordScreenState::Recording);
    EXPECT_EQ(control->text(), QStringLiteral("STOP"));
    ASSERT_EQ(m_delegate.begun.size(), 1U);
    EXPECT_EQ(m_delegate.begun.front(), QRectF(100, 100, 320, 240));

    // The red line grows with the time recorded: half the perimeter after half the time.
    m_clock.advance(5000ms);
    // Half after 5000 ms means the line is full at 10000 ms.
    EXPECT_NEAR(selection->elapsedRecordingPercent(), 0.5, 0.002);

    view->controlClicked();
    EXPECT_EQ(view->state(), RecordScreenState::Done);
    EXPECT_EQ(control->text(), QStringLiteral("DONE"));
    EXPECT_EQ(m_delegate.stops, 1);
    // The value at the moment of stopping, to check that later time does not move it.
    const double stoppedAt = selection->elapsedRecordingPercent();
    m_clock.advance(2000ms);
    EXPECT_EQ(selection->elapsedRecordingPercent(), stoppedAt) << "the line stops when done";
    view->controlClicked();
    EXPECT_EQ(m_delegate.stops, 1) << "a click when done does nothing";
    EXPECT_EQ(m_delegate.begun.size(), 1U);
}

TEST_F(RecordScreenViewTest, TheShortcutFitsBesideTheWord)
{
    // Spelled out, a shortcut is far wider than as symbols; it must neither run under the word
    // nor be cut at the control's edge.
    const test::SettingsGuard guard{app::keys::crosshairVideoShortcut};
    struct Case {
        const char* name = nullptr;
        std::optional<Shortcut> shortcut;
        bool whole = false;
    };
    // kKey8 is the stored key position used for the chord with every modifier.
    constexpr int kKey8 = 28;
    const Case cases[] = {
        {"the default", std::nullopt, true},
        {"every modifier",
         Shortcut(kKey8, ModifierFlags::kShift | ModifierFlags::kControl | ModifierFlags::kOption |
                             ModifierFlags::kCommand),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The default case writes nothing and uses the registered default.
        if (c.shortcut)
            UserDefaults::standard().setValue(app::keys::crosshairVideoShortcut,
                                              *StoredShortcut::data(*c.shortcut));
        auto view = makeView();
        dragOn(*view, QPoint(100, 100), QPoint(420, 340));
        RecordScreenControlView* control = view->controlView();
        ASSERT_FALSE(control->shortcutText().isEmpty());
        // The layout is taken once; the loop below checks it against each state's word.
        const RecordScreenControlView::ShortcutLayout layout = control->shortcutLayout();
        EXPECT_LE(layout.rect.right(), control->width());
        // The word changes with the state while the layout stays fixed, so it must clear the
        // longest word.
        for (RecordScreenState state : {RecordScreenState::Selecting, RecordScreenState::Recording,
                                        RecordScreenState::Done}) {
            control->setState(state);
            QFont word = control->font();
            word.setBold(true);
            // The word's end is measured in bold, starting from x = 35.
            const double wordEnd = 35.0 + QFontMetricsF(word).horizontalAdvance(control->text());
            EXPECT_GE(layout.rect.left(), wordEnd) << control->text().toStdString();
        }
        // The layout's text may be shortened to fit; only the default must be shown whole.
        EXPECT_LE(QFontMetricsF(layout.font).horizontalAdvance(layout.text), layout.rect.width())
            << layout.text.toStdString() << " does not fit";
        if (c.whole) {
            EXPECT_EQ(layout.text, control->shortcutText()) << "shown whole";
        }
    }
}

TEST_F(RecordScreenViewTest, TheProgressLineEndsAtTheLongestDuration)
{
    auto view = makeView();
    dragOn(*view, QPoint(100, 100), QPoint(420, 340));
    view->controlClicked();
    // 250 ms ends the Starting delay.
    m_clock.advance(250ms);
    ASSERT_EQ(view->state(), RecordScreenState::Recording);
    m_clock.advance(9990ms);
    // After 9990 ms of recording the line is within 0.002 of full.
    EXPECT_NEAR(view->selectionView()->elapsedRecordingPercent(), 1.0, 0.002);
    m_clock.advance(5000ms);
    // More time keeps the value at or below 1, and the view does not stop the recording itself.
    EXPECT_LE(view->selectionView()->elapsedRecordingPercent(), 1.0);
    EXPECT_EQ(view->state(), RecordScreenState::Recording) << "the controller ends the recording";
}

TEST_F(RecordScreenViewTest, OnlyARecordableSelectionStartsARecording)
{
    auto view = makeView();
    // A click without a drag: nothing to record, by the control or by the record command.
    dragOn(*view, QPoint(300, 300), QPoint(300, 300));
    EXPECT_TRUE(view->controlView()->geometry().isEmpty());
    view->controlClicked();
    NotificationCenter::defaultCenter().post(app::shouldBeginVideoRecordingNotification, nullptr);
    // Even after a second, neither the click nor the record command has left Selecting.
    m_clock.advance(1000ms);
    EXPECT_EQ(view->state(), RecordScreenState::Selecting);
    EXPECT_TRUE(m_delegate.begun.empty());

    // A small area shows its control only once the mouse goes up, and the record command
    // starts it as the control would.
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    QMouseEvent move(QEvent::MouseMove, QPointF(330, 320), QPointF(330, 320), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &move);
    // 30 x 20 grown by 5 on each side is 40 x 30 = 1200.
    EXPECT_TRUE(view->controlView()->geometry().isEmpty()) << "40 x 30 grown is below 3000";
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(330, 320));
    // On release the control appears, even though the area is below the threshold.
    EXPECT_FALSE(view->controlView()->geometry().isEmpty());
    NotificationCenter::defaultCenter().post(app::shouldBeginVideoRecordingNotification, nullptr);
    EXPECT_EQ(view->state(), RecordScreenState::Starting);
    m_clock.advance(250ms);
    ASSERT_EQ(m_delegate.begun.size(), 1U);
    // The requested rectangle is the ungrown selection.
    EXPECT_EQ(m_delegate.begun.front(), QRectF(300, 300, 30, 20));
}

TEST_F(RecordScreenViewTest, TheViewsOfAllScreensKeepOneState)
{
    auto first = makeView();
    auto second = makeView();
    dragOn(*first, QPoint(100, 100), QPoint(420, 340));
    ASSERT_FALSE(first->controlView()->geometry().isEmpty());

    // A drag begun on the other screen clears this one's selection and control.
    dragOn(*second, QPoint(200, 200), QPoint(500, 400));
    EXPECT_TRUE(first->selectionView()->geometry().isEmpty());
    EXPECT_TRUE(first->controlView()->geometry().isEmpty());
    EXPECT_FALSE(second->controlView()->geometry().isEmpty());

    // The record command starts the one with a selection; both take each state.
    NotificationCenter::defaultCenter().post(app::shouldBeginVideoRecordingNotification, nullptr);
    EXPECT_EQ(first->state(), RecordScreenState::Starting);
    EXPECT_EQ(second->state(), RecordScreenState::Starting);
    m_clock.advance(250ms);
    EXPECT_EQ(first->state(), RecordScreenState::Recording);
    EXPECT_EQ(first->controlView()->text(), QStringLiteral("STOP"));
    ASSERT_EQ(m_delegate.begun.size(), 1U) << "one recording, of the second screen's area";
    EXPECT_EQ(m_delegate.begun.front(), QRectF(200, 200, 300, 200));
    // Stopping on the second view moves the first to Done as well.
    second->controlClicked();
    EXPECT_EQ(first->state(), RecordScreenState::Done);
    EXPECT_EQ(first->controlView()->text(), QStringLiteral("DONE"));
}

TEST_F(RecordScreenViewTest, EscapeCancelsInEveryState)
{
    auto view = makeView();
    // Each Escape must add exactly one cancel, so the counts 1 to 4 show every state reached it.
    pressEscape(*view);
    EXPECT_EQ(m_delegate.cancels, 1) << "while selecting";
    dragOn(*view, QPoint(100, 100), QPoint(420, 340));
    view->controlClicked();
    pressEscape(*view);
    EXPECT_EQ(m_delegate.cancels, 2) << "while starting";
    m_clock.advance(250ms);
    pressEscape(*view);
    EXPECT_EQ(m_delegate.cancels, 3) << "while recording";
    view->controlClicked();
    pressEscape(*view);
    EXPECT_EQ(m_delegate.cancels, 4) << "when done";
}
