// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppFixture.h"

#include "app/AppConstants.h"
#include "app/ShortcutSettings.h"
#include "app/onboarding/OnboardingShortcutView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "model/document/Document.h"
#include "platform/base/concurrency/ManualClock.h"
#include "platform/base/files/PrivateFolder.h"

#include <QCheckBox>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace scrivlet::test {
namespace {

// The start-up step that shows the welcome window, on its own.
class WelcomingDelegate : public AppDelegate {
public:
    using AppDelegate::AppDelegate;
    using AppDelegate::maybeShowOnboarding;
};

class OnboardingWindowTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Points the private folder at a directory under the test's home, so the welcome window's
        // files land there; TearDown puts an empty base back.
        PrivateFolder::setTemporaryBaseForTesting(m_home.filePath(QStringLiteral("private")));
        // Built after AppFixture::SetUp, because environment() depends on what that call prepares.
        m_delegate = std::make_unique<WelcomingDelegate>(environment());
    }
    void TearDown() override
    {
        // A test may already have reset m_delegate, as TheWindowGoesWithTheDelegateThatMadeIt
        // does, so the window is looked up only while the delegate still exists.
        if (QWidget* window = m_delegate ? welcome().onboardingWindow() : nullptr)
            window->close();
        AppFixture::TearDown();
        PrivateFolder::setTemporaryBaseForTesting(QString());
    }

    // The cast relies on SetUp having stored a WelcomingDelegate in m_delegate; a test that puts
    // another delegate type there must not call this.
    WelcomingDelegate& welcome() { return static_cast<WelcomingDelegate&>(*m_delegate); }

    // Finds the controller as a child object of the open window, and returns null when no window
    // is open.
    OnboardingWindowController* controller()
    {
        QWidget* window = welcome().onboardingWindow();
        return window ? window->findChild<OnboardingWindowController*>() : nullptr;
    }
};

TEST_F(OnboardingWindowTest, ItOpensUnlessTheUserHidIt)
{
    // A stored 1 under the hidden key must keep the window from being made at all.
    m_defaults->setValue(app::keys::userWantsOnboardingHidden, qint64(1));
    welcome().maybeShowOnboarding();
    EXPECT_EQ(welcome().onboardingWindow(), nullptr);

    m_defaults->remove(app::keys::userWantsOnboardingHidden);
    // The crosshair tile's text is read from the shortcut defaults, so they are registered before
    // the window is made.
    ShortcutSettings::registerDefaults(*m_defaults);
    welcome().maybeShowOnboarding();
    ASSERT_NE(welcome().onboardingWindow(), nullptr);
    EXPECT_TRUE(welcome().onboardingWindow()->isVisible());
    EXPECT_TRUE(welcome().onboardingWindow()->windowFlags().testFlag(Qt::FramelessWindowHint));
    ASSERT_NE(controller(), nullptr);
    // The tile shows the registered default chord as native text, the same form a QKeySequence
    // gives.
    EXPECT_EQ(controller()->crosshairView()->shortcutString(),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_5).toString(QKeySequence::NativeText));
    // The show-at-launch box starts checked because the hidden key was just removed.
    EXPECT_TRUE(controller()->showWindowButton()->isChecked());
}

TEST_F(OnboardingWindowTest, TheWindowGoesWithTheDelegateThatMadeIt)
{
    ShortcutSettings::registerDefaults(*m_defaults);
    welcome().maybeShowOnboarding();
    // A QPointer becomes null when its widget is deleted, so it can tell whether resetting the
    // delegate took the window with it.
    const QPointer<QWidget> window = welcome().onboardingWindow();
    ASSERT_NE(window, nullptr);
    m_delegate.reset();
    EXPECT_EQ(window, nullptr) << "the window outlived the delegate its tiles call";
}

TEST_F(OnboardingWindowTest, EachTileClosesTheWindowAndStartsItsCapture)
{
    // Each case names a tile getter, through a pointer to member, and the single event that
    // clicking that tile must record.
    struct Case {
        OnboardingShortcutView* (OnboardingWindowController::*tile)() const;
        const char* event;
    };
    const Case cases[] = {
        {&OnboardingWindowController::crosshairView, "capture-crosshair"},
        {&OnboardingWindowController::windowSnapshotView, "capture-window"},
        {&OnboardingWindowController::clipboardView, "capture-clipboard"},
    };
    // An 8 x 8 PNG in the test's home is offered on the fake clipboard as a file list, so the
    // clipboard tile has a picture to open.
    const QString picture = m_home.filePath(QStringLiteral("copied.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    m_clipboard.offer.kind = ClipboardOffer::Kind::Files;
    m_clipboard.offer.filePaths = {picture};
    // Launching may record events and open the window; m_events is cleared so each case compares
    // only its own click's event.
    m_delegate->applicationDidFinishLaunching();
    m_events.clear();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // The first pass can reuse the window that launching opened; later passes reopen it,
        // because the previous click closed it.
        if (!welcome().onboardingWindow())
            welcome().maybeShowOnboarding();
        QPointer<QWidget> window = welcome().onboardingWindow();
        // The click is sent only after the window is exposed, so the tile can receive it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        OnboardingShortcutView* tile = (controller()->*c.tile)();
        QTest::mouseClick(tile, Qt::LeftButton);
        // The delegate forgets the window at once, but the widget's deletion may come later
        // through the event loop, so the QPointer is polled for up to 5000 ms.
        EXPECT_EQ(welcome().onboardingWindow(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000))
            << "the window goes with its controller";
        EXPECT_EQ(m_events, QStringList{QString::fromLatin1(c.event)});
        m_events.clear();
    }
    // The clipboard's picture opened as a clipboard document.
    ASSERT_EQ(m_documents.documents().size(), 1u);
    // The cast checks that the opened document is a Document before its input type is read.
    auto* document = dynamic_cast<Document*>(m_documents.documents().front().get());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->inputType(), InputType::Clipboard);
}

// The box holds the hidden setting turned round: the first click unchecks it and stores true, and
// the second click stores false again. The close button then closes the window.
TEST_F(OnboardingWindowTest, TheBoxDecidesWhetherItOpensAtTheNextLaunch)
{
    welcome().maybeShowOnboarding();
    ASSERT_NE(controller(), nullptr);
    controller()->showWindowButton()->click();
    EXPECT_TRUE(m_defaults->boolValue(app::keys::userWantsOnboardingHidden));
    controller()->showWindowButton()->click();
    EXPECT_FALSE(m_defaults->boolValue(app::keys::userWantsOnboardingHidden));
    controller()->closeButton()->click();
    EXPECT_EQ(welcome().onboardingWindow(), nullptr);
}

// The cases fit origin + (location - initial), with y capped so that y + 300 stays at or below
// 1000. For example, (100, 600) + (0, 150) gives (100, 750), which is capped to (100, 700). In the
// last case, (100, 650) + (-30, -40) gives (70, 610), which is under the cap and kept.
TEST(OnboardingWindowDrag, TheTopStopsAtTheVisibleTop)
{
    struct Case {
        QPointF origin, location, initial;
        QPointF expected;
    };
    // A 300-high window on a screen whose visible area ends at y = 1000 (y up).
    const Case cases[] = {
        {{100, 200}, {50, 60}, {40, 50}, {110, 210}},
        {{100, 600}, {50, 200}, {50, 50}, {100, 700}},
        {{100, 600}, {50, 300}, {50, 50}, {100, 700}},
        {{100, 650}, {20, 10}, {50, 50}, {70, 610}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnboardingWindow::draggedOrigin(c.origin, c.location, c.initial, 300, 1000),
                  c.expected);
}

TEST(OnboardingTile, ThePointerFillsTheCircleInAQuarterSecond)
{
    ManualClock clock;
    // The tile's fade reads the shared clock, so time passes only when clock.advance is called.
    Clock::setSharedForTesting(&clock);
    {
        OnboardingShortcutView tile(QIcon(), QStringLiteral("Capture an area"));
        // A resting tile has a fully transparent background and the resting border.
        EXPECT_EQ(tile.backgroundColor().alpha(), 0);
        EXPECT_EQ(tile.borderColor(), OnboardingShortcutView::restingBorderColor());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&tile, &enter);
        clock.advance(std::chrono::milliseconds(125));
        // 125 ms is half of the quarter second, so alpha must lie between 100 and 155, part way
        // through its fade.
        EXPECT_GT(tile.backgroundColor().alpha(), 100);
        EXPECT_LT(tile.backgroundColor().alpha(), 155);
        // At 325 ms the fade is complete: the background is the full highlight and the border is
        // transparent.
        clock.advance(std::chrono::milliseconds(200));
        EXPECT_EQ(tile.backgroundColor(), OnboardingShortcutView::highlightColor());
        EXPECT_EQ(tile.borderColor().alpha(), 0);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&tile, &leave);
        // After 300 ms away from the pointer, the tile is back to its resting colours.
        clock.advance(std::chrono::milliseconds(300));
        EXPECT_EQ(tile.backgroundColor().alpha(), 0);
        EXPECT_EQ(tile.borderColor(), OnboardingShortcutView::restingBorderColor());
    }
    // The inner block destroys the tile before this line runs, so no tile is left reading the
    // clock once the local ManualClock is uninstalled.
    Clock::setSharedForTesting(nullptr);
}

} // namespace
} // namespace scrivlet::test
