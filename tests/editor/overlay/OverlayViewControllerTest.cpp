// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/overlay/OverlayViewController.h"
#include "editor/EditorConstants.h"
#include "editor/content/ContentView.h"
#include "editor/overlay/OverlayImages.h"
#include "editor/overlay/OverlaySpinner.h"
#include "editor/overlay/OverlayView.h"
#include "editor/text/TextView.h"
#include "platform/base/concurrency/ManualClock.h"
#include "platform/services/desktop/LinkOpener.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

using std::chrono::milliseconds;

// A widget that counts the presses it gets: what a click or key goes to besides the overlay.
class Target final : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;
    int keys = 0;

protected:
    // Counting here shows whether an event went on past the overlay to the widget under it.
    void mousePressEvent(QMouseEvent* /*event*/) override { ++presses; }
    void keyPressEvent(QKeyEvent* /*event*/) override { ++keys; }
};

// A 600 by 400 window whose ContentView fills it, with the counting target in the top-left 100 by
// 100.
class OverlayTest : public ::testing::Test {
protected:
    OverlayTest()
    {
        window.resize(600, 400);
        content = new ContentView(&window);
        content->resize(600, 400);
        target = new Target(content);
        target->setGeometry(0, 0, 100, 100);
        window.show();
    }

    void showCopied()
    {
        // As the tests show, this message fades by itself 1 s after it appears, and any click or
        // key dismisses it.
        overlay.showOverlay("Copied", {}, {}, overlayIcon::done, &window, 1.0, true);
    }
    void showUploading()
    {
        // This one never fades by itself and lets clicks and keys pass without dismissing it; only
        // hideOverlay takes it away.
        overlay.showOverlay("Uploading", {}, {}, overlayIcon::spinner, &window, 0, false);
    }
    double shownOpacity() const
    {
        // −1 stands for a view with no opacity effect, a value no real opacity takes.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(overlay.view()->graphicsEffect());
        return effect ? effect->opacity() : -1;
    }
    void pressKey(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Sent straight to the target, so it is handled before sendEvent returns.
        QApplication::sendEvent(target, &press);
    }
    // (5, 5) lies inside the target's 100 by 100 frame.
    void click() { QTest::mousePress(target, Qt::LeftButton, {}, QPoint(5, 5)); }

    // The overlay's delay, fade and spinner move only when a test advances this clock; declared
    // first, it is built before the overlay and destroyed after it.
    ManualClock clock;
    QWidget window;
    ContentView* content = nullptr;
    Target* target = nullptr;
    OverlayViewController overlay;
};

TEST_F(OverlayTest, ADelayedMessageFadesOutByItselfAndLeavesTheWindow)
{
    showCopied();
    ASSERT_TRUE(overlay.isShown());
    EXPECT_EQ(overlay.view()->parentWidget(), content) << "in the window's content view";
    EXPECT_EQ(content->floatingPanel(), overlay.view());
    // Nothing happens for 999 ms; the 1000th starts the fade.
    clock.advance(milliseconds(999));
    EXPECT_FALSE(overlay.isAnimating());
    EXPECT_DOUBLE_EQ(shownOpacity(), 1.0);
    clock.advance(milliseconds(1));
    EXPECT_TRUE(overlay.isAnimating());
    clock.advance(milliseconds(100));
    EXPECT_NEAR(shownOpacity(), 0.5, 0.1) << "half-way through the 0.2 s fade";
    clock.advance(milliseconds(100));
    // 200 ms after the fade began, the panel has left.
    EXPECT_FALSE(overlay.isShown());
    EXPECT_FALSE(overlay.isAnimating());
}

TEST_F(OverlayTest, AnyClickOrKeyDismissesAndStillReachesItsTarget)
{
    showCopied();
    // The overlay only watches the press, so the target under it still counts it.
    click();
    EXPECT_EQ(target->presses, 1) << "the click still does its work";
    EXPECT_TRUE(overlay.isAnimating());
    clock.advance(milliseconds(200));
    EXPECT_FALSE(overlay.isShown());

    showCopied();
    // Keys dismiss the same way and still reach the target.
    pressKey(Qt::Key_A);
    EXPECT_EQ(target->keys, 1);
    clock.advance(milliseconds(200));
    EXPECT_FALSE(overlay.isShown());
}

TEST_F(OverlayTest, AModifierKeyAloneDoesNotDismiss)
{
    showCopied();
    // Each of these keys alone goes to the target without starting the fade; an ordinary key such
    // as Return does start it.
    for (const int key : {Qt::Key_Alt, Qt::Key_Shift, Qt::Key_Control, Qt::Key_Meta, Qt::Key_AltGr,
                          Qt::Key_CapsLock, Qt::Key_Super_L, Qt::Key_Super_R}) {
        pressKey(key);
        EXPECT_FALSE(overlay.isAnimating()) << key;
    }
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(overlay.isAnimating());
}

TEST_F(OverlayTest, ProgressMessagesIgnoreClicksAndKeysUntilHidden)
{
    showUploading();
    click();
    pressKey(Qt::Key_Escape);
    // A whole minute passes with no fade.
    clock.advance(milliseconds(60'000));
    EXPECT_TRUE(overlay.isShown());
    EXPECT_FALSE(overlay.isAnimating());
    // The ignored click still reached the target.
    EXPECT_EQ(target->presses, 1);

    // Only an explicit hide starts the fade, which takes the usual 200 ms.
    overlay.hideOverlay();
    clock.advance(milliseconds(200));
    EXPECT_FALSE(overlay.isShown());
}

TEST_F(OverlayTest, ThePressSeenTwiceOnItsWayHidesOnlyOnce)
{
    showCopied();
    click();
    clock.advance(milliseconds(100));
    // Had the monitor stayed, this press would replace the fade and take the panel away at once.
    click();
    // The second press neither restarts nor shortens the fade: 100 ms in, the panel is still
    // there.
    EXPECT_TRUE(overlay.isShown());
    clock.advance(milliseconds(100));
    // It leaves when the first fade ends, 200 ms after the first click.
    EXPECT_FALSE(overlay.isShown());
}

TEST_F(OverlayTest, ATimerFiringDuringAClickFadeRemovesThePanelAtOnce)
{
    showCopied();
    // 900 ms in, 100 ms before the delay runs out.
    clock.advance(milliseconds(900));
    click();
    EXPECT_TRUE(overlay.isAnimating());
    // The 1 s timer is not cancelled by the hide: its fade replaces the running one, which
    // reports that it did not finish and takes the panel out.
    clock.advance(milliseconds(100));
    EXPECT_FALSE(overlay.isShown());
    clock.advance(milliseconds(300));
    // Nothing later brings the panel back.
    EXPECT_FALSE(overlay.isShown());

    // Nothing is left in a stale state: the next message shows and fades normally.
    showCopied();
    EXPECT_DOUBLE_EQ(shownOpacity(), 1.0);
    // 1200 ms covers the 1 s delay plus the 200 ms fade.
    clock.advance(milliseconds(1200));
    EXPECT_FALSE(overlay.isShown());
}

TEST_F(OverlayTest, ANewMessageDuringAFadeStaysAtFullOpacity)
{
    showCopied();
    // hideOverlay starts the fade; 100 ms into it, a new message arrives.
    overlay.hideOverlay();
    clock.advance(milliseconds(100));
    showUploading();
    // The new message stops the fade at once and is shown fully opaque.
    EXPECT_DOUBLE_EQ(shownOpacity(), 1.0);
    EXPECT_FALSE(overlay.isAnimating());
    clock.advance(milliseconds(5000));
    ASSERT_TRUE(overlay.isShown()) << "the interrupted fade leaves the panel in place";
    EXPECT_EQ(overlay.view()->messageTextField()->text(), "Uploading");

    // The flag is back: the next fade to end takes the panel away.
    overlay.hideOverlay();
    clock.advance(milliseconds(200));
    EXPECT_FALSE(overlay.isShown());
}

TEST_F(OverlayTest, HidingWhatIsNotShownDoesNothing)
{
    // Nothing is shown, so no fade starts.
    overlay.hideOverlay();
    EXPECT_FALSE(overlay.isAnimating());
    showCopied();
    overlay.hideOverlay();
    clock.advance(milliseconds(200));
    // A second hide after the panel has left starts nothing either.
    overlay.hideOverlay();
    EXPECT_FALSE(overlay.isAnimating());
    // The 1 s timer fires after the panel left: nothing happens.
    clock.advance(milliseconds(2000));
    EXPECT_FALSE(overlay.isShown());
}

TEST_F(OverlayTest, ANewMessageCancelsThePendingTimerAndMonitor)
{
    showCopied();
    clock.advance(milliseconds(500));
    showUploading();
    // 500 ms after Copied, the progress message replaces it; 600 ms more runs past the point where
    // Copied's 1 s timer would have fired.
    clock.advance(milliseconds(600));
    // A click that would have dismissed Copied now does nothing.
    click();
    EXPECT_TRUE(overlay.isShown());
    EXPECT_FALSE(overlay.isAnimating());
}

TEST_F(OverlayTest, MovesToAnotherWindow)
{
    QWidget other;
    // The other window gets its own ContentView, and the overlay moves into it.
    auto* otherContent = new ContentView(&other);
    otherContent->resize(300, 300);
    showCopied();
    overlay.showOverlay("Drag", {}, {}, overlayIcon::drag, &other, 0, false);
    EXPECT_EQ(overlay.view()->parentWidget(), otherContent);
    // The first window's content view no longer refers to the panel.
    EXPECT_EQ(content->floatingPanel(), nullptr);
    // The fade is left to finish, so the panel has left other before other is destroyed at the end
    // of the test.
    overlay.hideOverlay();
    clock.advance(milliseconds(200));
}

TEST_F(OverlayTest, SurvivesItsWindowGoing)
{
    {
        // This window is destroyed at the end of the block while the overlay sits in it and its
        // fade runs.
        QWidget doomed;
        showCopied();
        overlay.showOverlay("Uploading", {}, {}, overlayIcon::spinner, &doomed, 0, false);
        overlay.hideOverlay();
    }
    // With the window gone, the overlay reports that nothing is shown.
    EXPECT_FALSE(overlay.isShown());
    // The clock runs past where the fade and the first message's 1 s timer would end.
    clock.advance(milliseconds(300));
    showCopied();
    EXPECT_TRUE(overlay.isShown());
    EXPECT_DOUBLE_EQ(shownOpacity(), 1.0);
}

TEST_F(OverlayTest, ThePanelIsPlacedByItsExactSize)
{
    showCopied();
    OverlayView* view = overlay.view();
    // The view is placed by ContentView's floor-and-round rule, applied to its exact fractional
    // size.
    EXPECT_EQ(view->geometry(), ContentView::floatingPanelFrame({600, 400}, view->panelSize()));
    // The panel keeps its 110-point minimum width.
    EXPECT_EQ(view->panelSize().width(), 110) << "\"Copied\" is narrower than 66";
    const double messageHeight = QFontMetricsF(view->messageTextField()->font()).height();
    // From the bottom up: 20, the message line, 10, the 32-point icon, and 20 at the top.
    EXPECT_DOUBLE_EQ(view->panelSize().height(), 20 + messageHeight + 10 + 32 + 20);
    EXPECT_EQ(view->messageTextField()->font().pixelSize(), 15);

    overlay.showOverlay(overlayMessages::urlCopied, overlayMessages::openInBrowser,
                        "https://example.com/a", overlayIcon::done, &window, 0, true);
    const QFontMetricsF sub(view->subMessageTextView()->document()->defaultFont());
    // A sub message adds its line height plus 4 at the bottom.
    EXPECT_DOUBLE_EQ(view->panelSize().height(),
                     20 + sub.height() + 4 + messageHeight + 10 + 32 + 20);
    // Resizing the content view places the panel again for the new size.
    content->resize(900, 700);
    EXPECT_EQ(view->geometry(), ContentView::floatingPanelFrame({900, 700}, view->panelSize()));
}

// An icon code and the image name it should show; an empty name means no image.
struct IconCase {
    OverlayIconType icon;
    const char* image;
};

class OverlayIcons : public OverlayTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(OverlayIcons, ShowTheSpinnerOrTheirImage)
{
    const IconCase& c = GetParam();
    window.show();
    overlay.showOverlay("Message", {}, {}, c.icon, &window, 0, false);
    OverlayView* view = overlay.view();
    const bool spinner = c.icon == overlayIcon::spinner;
    // Only the spinner code shows and animates the throbber; any other code shows the image view
    // instead.
    EXPECT_EQ(view->throbber()->isAnimating(), spinner);
    EXPECT_EQ(view->throbber()->isVisible(), spinner);
    EXPECT_EQ(view->iconImageView()->isVisible(), !spinner);
    EXPECT_EQ(view->iconImageName(), QString::fromLatin1(c.image));
    // A pixmap is loaded only when there is a name and the icon is not the spinner.
    EXPECT_EQ(view->iconImageView()->pixmap().isNull(), QString(c.image).isEmpty() || spinner);
    if (spinner) {
        const int step = view->throbber()->step();
        // The spinner runs on the manual clock too, so 100 ms must change its step.
        clock.advance(milliseconds(100));
        EXPECT_NE(view->throbber()->step(), step) << "the spinner turns";
    }
}

// Codes 7 and −1 get no image name.
INSTANTIATE_TEST_SUITE_P(Codes, OverlayIcons,
                         ::testing::Values(IconCase{0, ""}, IconCase{1, "overlay-done"},
                                           IconCase{2, "overlay-drag"},
                                           IconCase{3, "overlay-failed"},
                                           IconCase{4, "overlay-network"}, IconCase{7, ""},
                                           IconCase{-1, ""}));

TEST_F(OverlayTest, TheLinkIsTextNeverMarkup)
{
    // A link holding quotes, a tag and an entity, to check it is never parsed as HTML.
    const QString hostile =
        QStringLiteral("https://example.com/\"><img src=\"file:///etc/passwd\">&amp;");
    overlay.showOverlay(overlayMessages::urlCopied, overlayMessages::openInBrowser, hostile,
                        overlayIcon::done, &window, 0, true);
    TextView* text = overlay.view()->subMessageTextView();
    // The sub message is padded with one space on each side.
    EXPECT_EQ(text->toPlainText(), " Open in browser ");
    EXPECT_FALSE(text->toHtml().contains("<img")) << "no markup was read from the link";
    const QTextFragment fragment = text->document()->begin().begin().fragment();
    // The anchor carries the link exactly as given, with its quotes and entity untouched.
    EXPECT_EQ(fragment.charFormat().anchorHref(), hostile);
    EXPECT_EQ(fragment.charFormat().foreground().color(), OverlayView::linkColor());
    EXPECT_EQ(text->document()->defaultFont().pixelSize(), 13);

    // With no link, tags in the sub message appear as typed and nothing is an anchor.
    overlay.showOverlay("Copied", "Plain <b>sub</b>", {}, overlayIcon::done, &window, 0, true);
    EXPECT_EQ(text->toPlainText(), " Plain <b>sub</b> ");
    EXPECT_FALSE(text->document()->begin().begin().fragment().charFormat().isAnchor());
}

TEST_F(OverlayTest, AClickOnTheLinkOpensItAndStartsTheFade)
{
    std::vector<QUrl> opened;
    // Routes link opening to a lambda that records each URL and reports success.
    LinkOpener::setOpenerForTesting([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    window.resize(600, 400);
    window.show();
    overlay.showOverlay(overlayMessages::urlCopied, overlayMessages::openInBrowser,
                        "https://example.com/abc", overlayIcon::done, &window, 0, true);
    QWidget* viewport = overlay.view()->subMessageTextView()->viewport();
    const QPoint middle = viewport->rect().center();
    // The click lands in the middle of the viewport, on the link text, and opens it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(overlay.isAnimating());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://example.com/abc"));
    // Puts the default opener back for later tests.
    LinkOpener::setOpenerForTesting(nullptr);
}

// An error's domain and code, and the message expected for them.
struct ErrorCase {
    const char* name;
    QString domain;
    int code;
    QString message;
};

class OverlayErrors : public OverlayTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(OverlayErrors, ShowByCodeWhateverTheDomain)
{
    const ErrorCase& c = GetParam();
    // A progress message is up first, so the error has a spinner to replace.
    showUploading();
    Error error(c.domain, c.code);
    // The service name in userInfo is filled into the messages that name a service.
    error.userInfo.insert("serviceName", "Dropbox");
    overlay.showOverlayForError(error, &window);
    OverlayView* view = overlay.view();
    EXPECT_EQ(view->messageTextField()->text(), c.message);
    EXPECT_EQ(view->subMessageTextView()->toPlainText(), " Please try again ");
    EXPECT_EQ(view->iconImageName(), "overlay-failed");
    EXPECT_FALSE(view->throbber()->isAnimating()) << "nothing left spinning";
    // Error messages stay up for 5 s before fading.
    clock.advance(milliseconds(4999));
    EXPECT_FALSE(overlay.isAnimating());
    clock.advance(milliseconds(1));
    EXPECT_TRUE(overlay.isAnimating()) << "5 s";
}

// Code 2 means no connection in any domain; codes other than 1 to 3 all give the generic message.
INSTANTIATE_TEST_SUITE_P(
    Codes, OverlayErrors,
    ::testing::Values(
        ErrorCase{"Authentication", "DropboxService", 1, "Dropbox authentication failed"},
        ErrorCase{"Network", "DropboxService", 2, "No Internet connection"},
        ErrorCase{"OtherDomainCode2", "SomethingElse", 2, "No Internet connection"},
        ErrorCase{"ServiceEnd", "CloudService", 3, "There seems to be a problem on Dropbox's end"},
        // Any other code still replaces the progress message.
        ErrorCase{"Unmapped", "OrveltService", 4000, "Something went wrong"},
        ErrorCase{"Transport", "NSURLErrorDomain", -1009, "Something went wrong"},
        ErrorCase{"Zero", "", 0, "Something went wrong"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayTest, AMissingServiceNameLeavesItEmpty)
{
    overlay.showOverlayForError(Error("X", 1), &window);
    // With no service name, the name comes out empty and the message begins with its space.
    EXPECT_EQ(overlay.view()->messageTextField()->text(), " authentication failed");
}

TEST(OverlayLifetime, WritesItsDeallocLines)
{
    // Captures the log lines written during the test.
    test::LogCapture log;
    ManualClock clock;
    QWidget window;
    auto overlay = std::make_unique<OverlayViewController>();
    overlay->showOverlay("Copied", {}, {}, overlayIcon::done, &window, 1.0, true);
    const QString controller = Log::describe("OverlayViewController", overlay.get());
    const QString view = Log::describe("OverlayView", overlay->view());
    // Destroying the controller writes a dealloc line for it and for its view.
    overlay.reset();
    EXPECT_TRUE(log.contains("dealloc: " + controller));
    EXPECT_TRUE(log.contains("dealloc: " + view));
    // Its timer and monitor went with it.
    clock.advance(milliseconds(2000));
    // Running past the 1 s delay and then pressing a key gives any leftover timer or key monitor
    // its chance to run after the controller is gone.
    QTest::keyClick(&window, Qt::Key_A);
}

TEST(OverlayImagesTest, EveryIconIsDrawn)
{
    // Icon codes 1 to 4, each drawn at scale 2.
    for (int icon = 1; icon <= 4; ++icon) {
        const QPixmap image = OverlayImages::image(OverlayImages::nameForIcon(icon), 2.0);
        ASSERT_FALSE(image.isNull()) << icon;
        // At scale 2, the image still measures 32 by 32 points.
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(32, 32));
        const QImage pixels = image.toImage();
        // The top-left pixel is fully transparent.
        EXPECT_EQ(pixels.pixelColor(0, 0).alpha(), 0) << "transparent around";
        int white = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                white += pixels.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
        // More than 100 pure white pixels show that a white picture was drawn.
        EXPECT_GT(white, 100) << "a white picture, icon " << icon;
    }
    // An unknown name gives a null pixmap.
    EXPECT_TRUE(OverlayImages::image("overlay-unknown").isNull());
}

} // namespace
} // namespace scrivlet
