// SPDX-License-Identifier: GPL-3.0-or-later
#include "analytics/AnalyticsConstants.h"
#include "analytics/MixpanelEventt.h"
#include "analytics/RecordingEventClient.h"
#include "editor/EditorConstants.h"
#include "editor/canvas/CanvasView.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/content/ContentView.h"
#include "editor/content/ContentViewController.h"
#include "editor/content/ScrollView.h"
#include "editor/content/SnapshotAnimationView.h"
#include "editor/drag/DragView.h"
#include "editor/drag/DragViewController.h"
#include "editor/overlay/OverlayView.h"
#include "editor/overlay/OverlayViewController.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/RatingPrompt.h"
#include "editor/window/WindowController.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "model/marks/Text.h"
#include "platform/base/concurrency/ManualClock.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/input/AltKey.h"
#include "platform/services/input/Modifiers.h"
#include "support/LogCapture.h"
#include "support/ManualPool.h"
#include "support/SettingsGuard.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

namespace scrivlet {
namespace {

using std::chrono::milliseconds;

// An editor window on a 500 x 300 picture, shown and active, with the clock in the test's hand.
class DragModeTest : public ::testing::Test {
public:
    // Modifiers are forced to none and AltKey resynced, so each test begins with Alt up. The drag
    // tip starts unlearnt, and suppress is set. The recording client gets a token and becomes the
    // shared client, and events keeps a raw pointer to it while the shared pointer is held there.
    // The window is made active so that deactivating it has an effect.
    DragModeTest()
    {
        Modifiers::overrideForTesting(Qt::NoModifier);
        AltKey::resync();
        UserDefaults::standard().remove(proTipKeys::drag);
        UserDefaults::standard().setValue(proTipKeys::suppress, true);
        QImage pixels(500, 300, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        document.setImage(std::make_unique<Image>(Picture::fromPixels(pixels), &pool));
        document.setExport(std::make_unique<Export>(&document, QStringLiteral("Shot")));
        auto client = std::make_shared<RecordingEventClient>();
        client->start(QStringLiteral("token"));
        events = client.get();
        MixpanelEventt::setClient(client);
        editor = std::make_unique<EditorDocumentWindow>(document);
        editor->widget()->resize(1100, 800);
        editor->showWindow();
        QApplication::setActiveWindow(editor->widget());
        settle();
    }
    // The editor goes first, and its posted events run while the recording client is still set.
    // Only then are the client and the modifier override cleared.
    ~DragModeTest() override
    {
        editor.reset();
        settle();
        MixpanelEventt::setClient(nullptr);
        Modifiers::overrideForTesting(std::nullopt);
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    // Several passes run the events that earlier events posted as well.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    ContentViewController& content() { return *editor->windowController().contentViewController(); }
    DragViewController* mode() { return content().dragViewController(); }
    // The scale the snapshot shows now, partway through any animation.
    double onScreen() { return mode()->animationLayer()->presentationScale(); }
    QWidget* canvas() { return content().canvasViewController()->scrollView(); }
    // A null sender stands for a start by Alt, and an object for a start by a command. "bytes" are
    // the exported data and the path is the file the drag carries.
    void start(QObject* sender) { content().startDragMode(sender, "bytes", "/tmp/x/Shot.png"); }
    // Runs the clock on and lets the finished mode's controller go.
    void run(int ms)
    {
        clock.advance(milliseconds(ms));
        settle();
    }
    // Returns the overlay's message, or empty when no overlay is shown.
    QString overlayText()
    {
        OverlayViewController* overlay = editor->windowController().overlayViewController();
        return overlay && overlay->isShown() ? overlay->view()->messageTextField()->text()
                                             : QString();
    }

    // Every setting these tests touch is restored by the guard.
    test::SettingsGuard settings{{proTipKeys::drag, proTipKeys::suppress,
                                  RatingPrompt::screenshotCounterKey, RatingPrompt::alreadyAskedKey,
                                  analytics::keys::anonymousId}};
    ManualClock clock;
    test::ManualPool pool;
    Document document{&pool};
    RecordingEventClient* events = nullptr;
    std::unique_ptr<EditorDocumentWindow> editor;
};

TEST_F(DragModeTest, TheSnapshotShrinksToSeventyPercentAndGrowsBackBeforeTheCanvasReturns)
{
    QObject command;
    start(&command);
    ASSERT_NE(mode(), nullptr);
    EXPECT_FALSE(canvas()->isVisible());
    const QSize area = content().view()->size();
    // 500 x 300 points give 350 x 210, centred; the snapshot keeps the full size above it.
    const QRect small = mode()->dragView()->geometry();
    // The mode shows the picture at 0.7 of its size: 0.7 × 500 = 350 and 0.7 × 300 = 210. Its
    // corner is placed at half the area minus half that size, 175 and 105.
    EXPECT_EQ(small.size(), QSize(350, 210));
    EXPECT_EQ(small.x(), std::lround(area.width() / 2.0 - 175));
    EXPECT_EQ(small.y(), std::lround(area.height() / 2.0 - 105));
    EXPECT_EQ(mode()->animationView()->size(), QSize(500, 300));
    // No time has passed, so the snapshot is still at full scale.
    EXPECT_DOUBLE_EQ(onScreen(), 1.0);
    EXPECT_EQ(overlayText(), QStringLiteral("Drag"));

    run(75);
    // Halfway through the 150 ms shrink, the eased progress is 0.684644, ahead of the linear 0.5.
    // This gives a scale of 1 − 0.3 × 0.684644 ≈ 0.7946.
    EXPECT_NEAR(onScreen(), 1 - 0.3 * 0.684644, 1e-5) << "easing out";
    run(75);
    EXPECT_DOUBLE_EQ(onScreen(), 0.7);
    ASSERT_NE(mode(), nullptr) << "the end of the shrinking ends nothing";

    // Starting again while the mode is up changes nothing.
    start(&command);
    EXPECT_DOUBLE_EQ(onScreen(), 0.7) << "a second start is ignored";

    // Growing back takes 150 ms. The controller and the hidden canvas stay until the last
    // millisecond, and then the canvas returns, filling the view.
    content().endDragMode(nullptr);
    run(149);
    ASSERT_NE(mode(), nullptr) << "still growing";
    EXPECT_FALSE(canvas()->isVisible());
    run(1);
    EXPECT_EQ(mode(), nullptr);
    EXPECT_TRUE(canvas()->isVisible());
    EXPECT_EQ(canvas()->geometry(), content().view()->rect());
    // Within another 200 ms the overlay message has faded and is gone.
    run(200);
    EXPECT_EQ(overlayText(), QString()) << "the message faded out";
}

TEST_F(DragModeTest, LeavingWhileItShrinksGrowsBackFromTheScaleOnScreen)
{
    start(nullptr);
    run(75);
    // The scale partway through the shrink, from which growing back must start.
    const double midway = onScreen();
    ASSERT_GT(midway, 0.7);
    content().endDragMode(nullptr);
    EXPECT_DOUBLE_EQ(onScreen(), midway) << "not from 0.7";
    ASSERT_NE(mode(), nullptr) << "the interrupted shrink ends nothing";
    // Growing back from the midway scale still takes the full 150 ms.
    run(75);
    EXPECT_GT(onScreen(), midway);
    EXPECT_LT(onScreen(), 1.0);
    run(75);
    EXPECT_EQ(mode(), nullptr);
}

TEST_F(DragModeTest, ASnapshotWithNoHeightCountsAsFullSize)
{
    start(nullptr);
    // A snapshot with no height gives no ratio to read a scale from. The mode counts it as 1, so
    // growing back does not produce NaN.
    mode()->animationView()->resize(500, 0);
    EXPECT_DOUBLE_EQ(mode()->onScreenScale(), 1.0);
    content().endDragMode(nullptr);
    EXPECT_FALSE(std::isnan(onScreen()));
    run(150);
    EXPECT_EQ(mode(), nullptr);
}

TEST_F(DragModeTest, AltDoesNotStartItWhileATextIsEditedButACommandDoes)
{
    // Puts a text on the picture and starts editing it, so a text view is open.
    auto text = std::static_pointer_cast<Text>(Text::descriptor().create({100, 100}));
    text->setContents(QStringLiteral("Hello"));
    document.insertGraphics({text}, IndexSet{0});
    content().canvasViewController()->startEditingText(*text);
    settle();
    ASSERT_NE(content().canvasViewController()->textView(), nullptr);

    // An Alt start is refused while text is edited, yet it still marks the drag tip as learnt.
    start(nullptr);
    EXPECT_EQ(mode(), nullptr);
    EXPECT_TRUE(UserDefaults::standard().boolValue(proTipKeys::drag)) << "the tip is learnt";

    QObject command;
    // A command start ends the editing and enters the mode.
    start(&command);
    ASSERT_NE(mode(), nullptr);
    EXPECT_EQ(content().canvasViewController()->textView(), nullptr) << "editing ended";
}

TEST_F(DragModeTest, DeactivatingTheWindowEndsOnlyAnAltStartedMode)
{
    QObject command;
    start(&command);
    run(150);
    // A command-started mode survives the deactivation and must be ended by hand. An Alt-started
    // one ends by itself.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(editor->widget(), &deactivate);
    run(150);
    ASSERT_NE(mode(), nullptr);
    content().endDragMode(nullptr);
    run(150);
    ASSERT_EQ(mode(), nullptr);

    start(nullptr);
    run(150);
    QApplication::sendEvent(editor->widget(), &deactivate);
    run(150);
    EXPECT_EQ(mode(), nullptr);
}

TEST_F(DragModeTest, TheWindowAnswersEndDragMode)
{
    start(nullptr);
    run(150);
    // The action travels the responder chain from the window widget, and the mode ends as if
    // endDragMode were called directly.
    ResponderChain::shared().sendAction(QStringLiteral("endDragMode"), nullptr, editor->widget());
    run(150);
    EXPECT_EQ(mode(), nullptr);
}

TEST_F(DragModeTest, TheDragCarriesTheFileURLThenTheExportedBytesUnderTheExportType)
{
    // The export type decides the MIME type under which the bytes are offered.
    document.exportSettings()->setFileType(Export::jpegType);
    start(nullptr);
    std::unique_ptr<QMimeData> data(mode()->dragView()->makeMimeData());
    EXPECT_EQ(data->formats(), (QStringList{"text/uri-list", "image/jpeg"}));
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile("/tmp/x/Shot.png")});
    // The URL list is given in text/uri-list form, each URL ending in CRLF.
    EXPECT_EQ(data->data("text/uri-list"), QByteArray("file:///tmp/x/Shot.png\r\n"));
    EXPECT_EQ(data->data("image/jpeg"), QByteArray("bytes"));

    // Asked for a type it never offered, it answers nothing and says so. "text/plain" too, which
    // X11 targets ask for and Qt would otherwise answer with the URLs.
    test::LogCapture logs;
    EXPECT_TRUE(data->data("image/gif").isEmpty());
    EXPECT_TRUE(data->data("text/plain").isEmpty());
    EXPECT_TRUE(data->text().isEmpty());
    EXPECT_TRUE(logs.contains(
        QStringLiteral("Dragging: missing data for pasteboard property list type image/gif")));
    EXPECT_TRUE(logs.contains(
        QStringLiteral("Dragging: missing data for pasteboard property list type text/plain")));
}

TEST_F(DragModeTest, OnlyAnAcceptedDropCountsAndTheModeFollowsTheAltKeyAfterEachDrop)
{
    start(nullptr);
    run(150);
    // Refused, Alt up: no event, and the mode ends.
    mode()->dragView()->draggingSessionEnded(Qt::IgnoreAction);
    EXPECT_TRUE(events->names().isEmpty());
    run(150);
    ASSERT_EQ(mode(), nullptr);

    // Accepted with Alt still held: one "Output" of a drag, and the mode stays for another.
    start(nullptr);
    run(150);
    // Alt is held as the drop ends, so the accepted drop is counted once and the mode stays at its
    // shrunk scale.
    Modifiers::overrideForTesting(Qt::AltModifier);
    mode()->dragView()->draggingSessionEnded(Qt::CopyAction);
    ASSERT_EQ(events->names(), QStringList{"Output"});
    EXPECT_EQ(events->events()[0].properties.value("Output Type").toString(), "Drag");
    run(300);
    EXPECT_NE(mode(), nullptr);
    EXPECT_DOUBLE_EQ(onScreen(), 0.7);
}

} // namespace
} // namespace scrivlet
