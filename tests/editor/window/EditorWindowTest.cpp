// SPDX-License-Identifier: GPL-3.0-or-later
#include "analytics/MixpanelEventt.h"
#include "analytics/RecordingEventClient.h"
#include "editor/EditorConstants.h"
#include "editor/Tool.h"
#include "editor/canvas/CanvasCrop.h"
#include "editor/canvas/CanvasView.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/color/ColorPickerButton.h"
#include "editor/content/ContentViewController.h"
#include "editor/content/ViewGeometry.h"
#include "editor/emoji/EmojiPicker.h"
#include "editor/interaction/CanvasCommands.h"
#include "editor/interaction/CanvasInteraction.h"
#include "editor/toolbar/EditorToolbar.h"
#include "editor/toolbar/EmojiButton.h"
#include "editor/toolbar/ResizeToolbarControl.h"
#include "editor/toolbar/ToolSizeSlider.h"
#include "editor/toolbar/ToolbarButton.h"
#include "editor/toolbar/ToolbarPopUpButton.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/MarkValues.h"
#include "editor/window/RatingPrompt.h"
#include "editor/window/ResizeMenu.h"
#include "editor/window/WindowController.h"
#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "platform/formats/archive/LegacyColorCodec.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/ui/Alert.h"
#include "platform/framework/undo/UndoManager.h"
#include "support/ManualPool.h"
#include "support/MarkSamples.h"
#include "support/SettingsGuard.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

// Answers every alert with the button the test chose, and remembers the alerts.
class ScriptedAlerts : public AlertPresenter {
public:
    // Records the alert and then answers at once, inside present, so the caller's answer handler
    // runs before present returns.
    void present(QObject*, const Alert& alert, Answer answer) override
    {
        shown.push_back(alert);
        answer(button);
    }
    std::vector<Alert> shown;
    // The answer given to every alert; tests change it before an alert is expected.
    int button = 1;
};

// An editor window as the document makes it, on a 400 x 300 picture, shown and active.
class EditorWindowTest : public ::testing::Test {
public:
    EditorWindowTest()
    {
        // Defaults are registered first and the stored keys are removed afterwards, so each test
        // reads fresh values and none left behind by an earlier test.
        Graphic::registerDefaults(UserDefaults::standard());
        for (const QString& key : storedKeys())
            UserDefaults::standard().remove(key);
        // Every alert the window raises goes to the scripted presenter.
        AlertPresenter::setShared(&alerts);
        QImage pixels(400, 300, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        document.setImage(std::make_unique<Image>(Picture::fromPixels(pixels), &pool));
    }
    // The window is destroyed while the scripted presenter is still shared. Any drafts folder is
    // then removed with its contents, so no draft outlives the test.
    ~EditorWindowTest() override
    {
        editor.reset();
        AlertPresenter::setShared(nullptr);
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    // What the window and its controls remember; each test starts without them.
    static QStringList storedKeys()
    {
        // The same list serves the constructor, which clears these keys, and the settings guard,
        // which restores them.
        return {keys::size,
                keys::fontSize,
                keys::color,
                QStringLiteral("arrowTool"),
                RatingPrompt::screenshotCounterKey,
                RatingPrompt::alreadyAskedKey};
    }
    // The window is made active so that key clicks sent to it reach its tool keys; settle lets the
    // showing finish.
    void open()
    {
        editor = std::make_unique<EditorDocumentWindow>(document);
        editor->showWindow();
        QApplication::setActiveWindow(editor->widget());
        settle();
    }
    // Several rounds, because events handled in one round can post more events for the next.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // Puts marks into the document with no history, as an opened file has them.
    void seed(const GraphicList& list)
    {
        // The positions follow the existing marks, so the list is appended: with 2 marks already
        // present, two new ones go to {2, 3}.
        IndexSet at;
        for (size_t i = 0; i < list.size(); ++i)
            at.add(document.graphics().size() + i);
        document.insertGraphics(list, at);
        settle();
        // Clearing the history after the insert means the seeded marks are not an undo step, so
        // canUndo is false once a test has undone its own steps.
        undo().removeAllActions();
    }

    WindowController& controller() { return editor->windowController(); }
    EditorToolbar& toolbar() { return *controller().toolbar(); }
    EditorWindowWidget& widget() { return *editor->widget(); }
    CanvasViewController& canvas()
    {
        return *controller().contentViewController()->canvasViewController();
    }
    UndoManager& undo() { return document.undoManager(); }
    Graphic& mark(size_t i) { return *document.graphics()[i]; }

    // First, so the settings go back after everything that could still write them.
    test::SettingsGuard settings{storedKeys()};
    test::ManualPool pool;
    Document document{&pool};
    ScriptedAlerts alerts;
    std::unique_ptr<EditorDocumentWindow> editor;
};

// The rectangle a rectangle-like mark spans: from handle 0 to handle 2.
Rect outlineOf(const Graphic& mark)
{
    return Rect::fromPoints(mark.handles()[0], mark.handles()[2]);
}

std::shared_ptr<Graphic> text(Point at, double fontSize)
{
    // The cast relies on the text descriptor creating a Text.
    auto t = std::static_pointer_cast<Text>(Text::descriptor().create(at));
    t->setContents(QStringLiteral("Hello"));
    t->setFontSize(fontSize);
    return t;
}

std::shared_ptr<Graphic> shape(const Rect& r, double size, const Color& colour)
{
    auto mark = test::markWithCorners(ShapeRectangle::descriptor(), r);
    mark->setSize(size);
    mark->setColor(colour);
    return mark;
}

TEST_F(EditorWindowTest, TheWindowOpensWithTheRememberedArrowAndItsItems)
{
    // The stored value 2 opens the window with the Line tool, and the arrowTool item shows it as
    // on.
    UserDefaults::standard().setValue(QStringLiteral("arrowTool"), 2);
    open();
    EXPECT_EQ(controller().currentTool(), Tool::Line);
    EXPECT_TRUE(toolbar().toolState("arrowTool"));
    // The window can be no smaller than 545 by 310, whatever the picture's size.
    EXPECT_EQ(widget().minimumSize(), QSize(545, 310));
    EXPECT_EQ(widget().titleLabel()->text(), document.displayName());
    EXPECT_EQ(widget().windowTitle(), document.displayName());
    // The window fits the picture and its margin.
    EXPECT_GE(widget().width(), 400);
    // A picture that has never been scaled shows 100%.
    EXPECT_EQ(toolbar().resizeControl()->text(), QStringLiteral("100%"));
}

TEST_F(EditorWindowTest, ToolsSwitchByButtonKeyAndMenuWithOneItemOn)
{
    open();
    // Collects the tool items that are on, in toolbar order; after each switch exactly one is
    // expected.
    const auto onItems = [&] {
        QStringList on;
        for (const QString& id : EditorToolbar::toolsItemIdentifiers()) {
            if (toolbar().toolState(id))
                on << id;
        }
        return on;
    };
    QTest::mouseClick(toolbar().itemView("penTool"), Qt::LeftButton);
    EXPECT_EQ(controller().currentTool(), Tool::Pen);
    EXPECT_EQ(onItems(), QStringList{"penTool"});
    // Clicking the active tool leaves it on.
    QTest::mouseClick(toolbar().itemView("penTool"), Qt::LeftButton);
    EXPECT_EQ(onItems(), QStringList{"penTool"});

    QTest::keyClick(&widget(), Qt::Key_T);
    EXPECT_EQ(controller().currentTool(), Tool::Text);
    EXPECT_EQ(onItems(), QStringList{"textTool"});
    // Holding Shift makes S no tool key, so the Text tool stays.
    QTest::keyClick(&widget(), Qt::Key_S, Qt::ShiftModifier);
    EXPECT_EQ(controller().currentTool(), Tool::Text) << "Shift-S is no tool key";
    // Plain S selects the Rectangle tool.
    QTest::keyClick(&widget(), Qt::Key_S);
    EXPECT_EQ(controller().currentTool(), Tool::Rectangle);

    // A menu item sends the same action through the responder chain.
    EXPECT_TRUE(ResponderChain::shared().sendAction("overlayTool", nullptr, &widget()));
    EXPECT_EQ(controller().currentTool(), Tool::RectangleOverlay);
    EXPECT_EQ(onItems(), QStringList{"overlayTool"});
}

TEST_F(EditorWindowTest, TypingIntoATextMarkNeverSwitchesTools)
{
    seed({text({100, 100}, 28)});
    open();
    canvas().startEditingText(static_cast<Text&>(mark(0)));
    settle();
    QWidget* field = QApplication::focusWidget();
    ASSERT_NE(field, nullptr);
    // Because the focus is on a field and not on the window, the keys go to the text field.
    ASSERT_NE(field, &widget());
    // The letters include T and S, which switch tools when the window receives them.
    QTest::keyClicks(field, QStringLiteral("atsopbc"));
    // The tool stays Arrow, the one the window opened with when no arrowTool value was stored.
    EXPECT_EQ(controller().currentTool(), Tool::Arrow);
}

TEST_F(EditorWindowTest, ANewToolIsAnnouncedOnceAndTheSameToolNotAtAll)
{
    open();
    std::vector<Notification> posts;
    const auto token = NotificationCenter::defaultCenter().observe(
        notifications::currentToolChanged, &controller(),
        [&](const Notification& n) { posts.push_back(n); });
    // Arrow is already the current tool, so setting it again posts nothing.
    controller().setCurrentTool(Tool::Arrow);
    EXPECT_TRUE(posts.empty());
    // Choosing the current tool through its item also posts nothing, and its item stays on.
    controller().changeTool(toolbar().itemView("arrowTool"));
    EXPECT_TRUE(posts.empty());
    EXPECT_TRUE(toolbar().toolState("arrowTool"));
    // A different tool posts exactly one notification and turns the old item off.
    controller().changeTool(toolbar().itemView("cropTool"));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_FALSE(toolbar().toolState("arrowTool"));
}

TEST_F(EditorWindowTest, ControlsShowTheSelectedValuesOrMixedOrTheDefaults)
{
    const Color red = Color::rgb(1, 0, 0, 1, ColorSpace::CalibratedRGB);
    const Color green = Color::rgb(0, 1, 0, 1, ColorSpace::CalibratedRGB);
    // These stored defaults, a size of 2 and green in the archive's colour encoding, are what the
    // controls fall back to.
    UserDefaults::standard().setValue(keys::size, 2);
    UserDefaults::standard().setValue(keys::color, LegacyColorCodec::encode(green));
    // The marks are: 0, a red shape of size 1; 1, a 28-point text; 2, a green shape of size 2; 3,
    // a pixelate mark.
    seed({shape({10, 10, 50, 50}, 1, red), text({100, 100}, 28), shape({100, 10, 50, 50}, 2, green),
          Pixelate::descriptor().create({200, 200})});
    // The same red as mark 0, but in another colour space.
    mark(1).setColor(red.inSpace(ColorSpace::SRGB));
    open();
    ColorPickerButton& colour = *toolbar().colorPickerButton();
    ToolSizeSlider& size = *toolbar().sizeSlider();

    // Size 1.0 and a 28-point text are one size; red in two colour spaces is one colour.
    controller().setSelectionIndexes({0, 1});
    // normalizedColor makes two colour spaces compare as one colour.
    EXPECT_EQ(colour.color(), MarkValues::normalizedColor(red));
    EXPECT_FALSE(size.isMixed());
    EXPECT_EQ(size.value(), 1);

    // Marks 0 and 2 differ in both colour and size, so the colour shows the placeholder and the
    // size shows as mixed.
    controller().setSelectionIndexes({0, 2});
    EXPECT_EQ(colour.color(), ColorPickerButton::placeholder());
    EXPECT_TRUE(size.isMixed());

    // Only a pixelate mark, then nothing: the defaults, the colour decoded from its archive.
    for (const IndexSet& selection : {IndexSet{3}, IndexSet{}}) {
        controller().setSelectionIndexes(selection);
        EXPECT_EQ(MarkValues::normalizedColor(colour.color()), MarkValues::normalizedColor(green));
        EXPECT_EQ(size.value(), 2);
    }
}

TEST_F(EditorWindowTest, TheSizeSliderSizesSelectedMarksAndNewOnes)
{
    seed({shape({10, 10, 50, 50}, 1, Color::rgb(1, 0, 0)), text({100, 100}, 28)});
    open();
    controller().setSelectionIndexes({0, 1});
    // A press at the slider's right end takes it to its maximum: size 2 for shapes and 43 points
    // for text.
    QTest::mousePress(toolbar().sizeSlider(), Qt::LeftButton, {},
                      QPoint(toolbar().sizeSlider()->width() - 1, 9));
    settle();
    EXPECT_EQ(mark(0).size(), 2);
    EXPECT_EQ(static_cast<Text&>(mark(1)).fontSize(), 43);
    // The new values are also stored as the defaults for marks made later.
    EXPECT_EQ(UserDefaults::standard().doubleValue(keys::size), 2);
    EXPECT_EQ(UserDefaults::standard().doubleValue(keys::fontSize), 43);
    // One step undoes both.
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(mark(0).size(), 1);
    EXPECT_EQ(static_cast<Text&>(mark(1)).fontSize(), 28);
}

TEST_F(EditorWindowTest, ResizingThePictureIsOneScaleStep)
{
    seed({shape({40, 40, 100, 60}, 1, Color::rgb(1, 0, 0))});
    open();
    controller().showResizeMenu(toolbar().resizeControl());
    ResizeMenu& menu = *controller().resizeMenu();
    // An unscaled picture ticks only the 100 entry.
    EXPECT_EQ(menu.checkedEntries(), QList<int>{100});
    menu.actions()[1]->trigger(); // "50%"
    menu.close();
    EXPECT_EQ(document.image()->scale(), 50);
    // Halving moves and shrinks the mark with the picture: (40, 40, 100, 60) becomes (20, 20, 50,
    // 30).
    EXPECT_EQ(outlineOf(mark(0)), Rect(20, 20, 50, 30));
    EXPECT_EQ(toolbar().resizeControl()->text(), QStringLiteral("50%"));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Scale"));

    // The slider: 33.2 percent makes 34, and no entry is ticked.
    controller().showResizeMenu(toolbar().resizeControl());
    EXPECT_EQ(menu.checkedEntries(), QList<int>{50});
    // A slider value between entries is rounded up and ticks no entry.
    menu.setSliderValue(33.2);
    menu.close();
    EXPECT_EQ(document.image()->scale(), 34);
    EXPECT_TRUE(menu.checkedEntries().isEmpty());

    // Each resize was its own step, so two undos return to 100; the seeded marks left no step of
    // their own, so nothing is left to undo after that.
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(document.image()->scale(), 50);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(document.image()->scale(), 100);
    EXPECT_EQ(outlineOf(mark(0)), Rect(40, 40, 100, 60));
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(EditorWindowTest, AReopenedDocumentShowsItsStoredScale)
{
    // Clearing the history keeps the stored scale from counting as a step before the window opens.
    document.image()->setScale(50);
    undo().removeAllActions();
    open();
    EXPECT_EQ(toolbar().resizeControl()->text(), QStringLiteral("50%"));
}

TEST_F(EditorWindowTest, UndoAndRedoGoThroughTheWindow)
{
    seed({shape({40, 40, 100, 60}, 1, Color::rgb(1, 0, 0))});
    open();
    // This records a Scale step that the window's undo and redo actions can then walk.
    controller().resizeImage(25);
    // The chain reports that undo can be performed from the window before it is sent.
    EXPECT_TRUE(ResponderChain::shared().validateAction("undo", nullptr, &widget()));
    EXPECT_TRUE(ResponderChain::shared().sendAction("undo", nullptr, &widget()));
    EXPECT_EQ(document.image()->scale(), 100);
    EXPECT_TRUE(ResponderChain::shared().sendAction("redo", nullptr, &widget()));
    EXPECT_EQ(document.image()->scale(), 25);
}

// Menu items bound to Undo and Redo, as the main menu binds them.
struct UndoItems {
    // Binding to the shared responder chain lets the chain enable and retitle the items from the
    // history of the active window.
    UndoItems()
    {
        ResponderChain::shared().bindAction(&undo, QStringLiteral("undo"));
        ResponderChain::shared().bindAction(&redo, QStringLiteral("redo"));
    }
    // What the items show: their titles, "-" for a disabled one.
    QStringList shown() const
    {
        QStringList out;
        // The items are listed as pointers in an initializer list, so neither QAction is copied.
        for (const QAction* item : {&undo, &redo})
            out << (item->isEnabled() ? item->text() : QStringLiteral("-") + item->text());
        return out;
    }
    QAction undo;
    QAction redo;
};

TEST_F(EditorWindowTest, UndoAndRedoAreNamedAfterTheStepAndFollowTheHistory)
{
    seed({shape({40, 40, 100, 60}, 1, Color::rgb(1, 0, 0))});
    open();
    UndoItems items;
    // With an empty history both items are disabled and their titles carry no step name.
    EXPECT_EQ(items.shown(), (QStringList{"-Undo", "-Redo"}));

    // A step recorded without any change of focus or selection enables Undo at once.
    controller().resizeImage(50);
    // The settle lets the items pick up the new history.
    settle();
    EXPECT_EQ(items.shown(), (QStringList{"Undo Scale", "-Redo"}));

    // Triggering the bound item performs the undo through the chain.
    items.undo.trigger();
    EXPECT_EQ(document.image()->scale(), 100);
    EXPECT_EQ(items.shown(), (QStringList{"-Undo", "Redo Scale"}));
    items.redo.trigger();
    EXPECT_EQ(document.image()->scale(), 50);
    EXPECT_EQ(items.shown(), (QStringList{"Undo Scale", "-Redo"}));
}

TEST_F(EditorWindowTest, TheRatingQuestionComesOnceAfterAHundredOpenings)
{
    // The raw pointer is used to read the recorded events after shared ownership of the client has
    // gone to the shared event client; the client is unset at the end of the test.
    RecordingEventClient* events = nullptr;
    {
        auto client = std::make_shared<RecordingEventClient>();
        client->start(QStringLiteral("token"));
        events = client.get();
        MixpanelEventt::setClient(client);
    }
    // Starting from 99, this opening makes the counter 100 and raises no alert yet.
    UserDefaults::standard().setValue(RatingPrompt::screenshotCounterKey, 99);
    open();
    EXPECT_EQ(UserDefaults::standard().integerValue(RatingPrompt::screenshotCounterKey), 100);
    EXPECT_TRUE(alerts.shown.empty());

    // The window goes first so that the next open builds a fresh one.
    editor.reset();
    open();
    // The next opening asks, exactly once, and marks the question as asked.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText, QStringLiteral("Rate Scrivlet"));
    EXPECT_EQ(alerts.shown[0].buttons, (QStringList{"Rate Scrivlet", "No thanks"}));
    EXPECT_TRUE(UserDefaults::standard().boolValue(RatingPrompt::alreadyAskedKey));
    ASSERT_EQ(events->names(), QStringList{"Ask For Rating"});
    // With the scripted answer 1, the recorded event's User Action is "Dismiss".
    EXPECT_EQ(events->events()[0].properties.value("User Action").toString(), "Dismiss");

    editor.reset();
    open();
    // A third opening asks nothing, and the counter still reads 100 afterwards.
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(UserDefaults::standard().integerValue(RatingPrompt::screenshotCounterKey), 100);
    // The recording client does not stay shared after the test.
    MixpanelEventt::setClient(nullptr);
}

TEST_F(EditorWindowTest, AnEmojiFromThePickerIsOneAddEmojiStep)
{
    open();
    EmojiButton* emoji = toolbar().emojiButton();
    // The click opens the picker; the search then narrows its choices and the first result is
    // chosen.
    QTest::mouseClick(emoji, Qt::LeftButton);
    emoji->picker()->searchField()->setText(QStringLiteral("pizza"));
    emoji->picker()->choose(0);
    settle();
    ASSERT_EQ(document.graphics().size(), 1u);
    EXPECT_EQ(static_cast<Text&>(mark(0)).contents(), QString::fromUtf8("🍕"));
    // The emoji arrives as a single text mark in one named step, and undoing that step leaves the
    // history empty.
    EXPECT_EQ(undo().undoActionName(), undoNames::addEmoji);
    ASSERT_TRUE(undo().undo());
    EXPECT_TRUE(document.graphics().empty());
    EXPECT_FALSE(undo().canUndo());
}

// The crop tool through the window, as the application installs it.
class EditorWindowCropTest : public EditorWindowTest {
public:
    // The destructor clears both the crop factory and the window factory, so the next test starts
    // without them.
    EditorWindowCropTest() { EditorDocumentWindow::install(); }
    ~EditorWindowCropTest() override
    {
        CanvasViewController::setCropFactory({});
        Document::installWindowFactory({});
    }

protected:
    CanvasInteraction& gestures() { return canvas().interaction(); }
    // Draws a crop from `from` to `to` with the crop tool.
    void drawCrop(Point from, Point to)
    {
        controller().setCurrentTool(Tool::Crop);
        gestures().mouseDown(from, 1);
        gestures().mouseDragged(to, Qt::NoModifier);
        gestures().mouseUp(to);
        settle();
    }
};

TEST_F(EditorWindowCropTest, ACropKeepsMovesAndRemovesMarksInOneStep)
{
    // The first mark (20 to 60) lies outside the crop (100 to 300 by 100 to 250); the second (150
    // to 190) lies inside it.
    seed({shape({20, 20, 40, 40}, 1, Color::rgb(1, 0, 0)),
          shape({150, 150, 40, 40}, 1, Color::rgb(0, 1, 0))});
    open();
    drawCrop({100, 100}, {300, 250});
    ASSERT_NE(canvas().crop(), nullptr);
    EXPECT_FALSE(ResponderChain::shared().validateAction("undo", nullptr, &widget()))
        << "no history while cropping";
    // The centre of the crop frame is on no handle, so the lookup gives −1.
    EXPECT_EQ(canvas().crop()->handleUnderPoint({200, 175}), -1);

    // Return commits.
    EXPECT_TRUE(gestures().commands().keyDown(Qt::Key_Return, Qt::NoModifier));
    settle();
    EXPECT_EQ(canvas().crop(), nullptr);
    // The picture becomes 300 − 100 by 250 − 100.
    EXPECT_EQ(document.image()->image().pointSize(), Size(200, 150));
    ASSERT_EQ(document.graphics().size(), 1u) << "the mark outside is gone";
    // The kept mark moves by the crop's origin: 150 − 100 = 50.
    EXPECT_EQ(outlineOf(mark(0)), Rect(50, 50, 40, 40)) << "the mark inside moved with the crop";
    EXPECT_EQ(undo().undoActionName(), undoNames::crop);
    // One undo step restores both the removed mark and the picture's size.
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(document.graphics().size(), 2u);
    EXPECT_EQ(document.image()->image().pointSize(), Size(400, 300));
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(EditorWindowCropTest, WhileACropRunsUndoAndRedoAreDisabledAndUnnamed)
{
    open();
    controller().resizeImage(50);
    settle();
    UndoItems items;
    EXPECT_EQ(items.shown(), (QStringList{"Undo Scale", "-Redo"}));
    drawCrop({50, 50}, {100, 100});
    ASSERT_NE(canvas().crop(), nullptr);
    // While the crop runs, both items are disabled and their titles drop the step name.
    EXPECT_EQ(items.shown(), (QStringList{"-Undo", "-Redo"}));
    // A key bound to Undo does nothing to the document meanwhile.
    items.undo.trigger();
    EXPECT_EQ(document.image()->scale(), 50);

    // Escape ends the crop, and the items go back to showing the history.
    EXPECT_TRUE(gestures().commands().keyDown(Qt::Key_Escape, Qt::NoModifier));
    settle();
    EXPECT_EQ(items.shown(), (QStringList{"Undo Scale", "-Redo"}));
}

TEST_F(EditorWindowCropTest, EscapeEndsACropAndResizingScalesIt)
{
    open();
    drawCrop({100, 100}, {300, 200});
    ASSERT_NE(canvas().crop(), nullptr);
    controller().resizeImage(50);
    // The crop spanned (100, 100) to (300, 200), which is a 200 by 100 frame at 100, 100; halving
    // the picture halves it to (50, 50, 100, 50).
    EXPECT_EQ(dynamic_cast<CanvasCrop*>(canvas().crop())->frame(), Rect(50, 50, 100, 50));
    EXPECT_TRUE(gestures().commands().keyDown(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(canvas().crop(), nullptr);
    EXPECT_EQ(document.image()->scale(), 50) << "ending the crop leaves the picture alone";
}

TEST_F(EditorWindowCropTest, ARecordingCannotBeCroppedByKeyToolOrGesture)
{
    Document video;
    // Even with a path that does not exist, the document reads as a video recording, which is all
    // these checks need.
    video.readVideoFromURL(QStringLiteral("/nonexistent/movie.mov"), InputType::ScreenRecording);
    ASSERT_EQ(video.documentType(), DocumentType::Video);
    // Declared after the video document, so the window is destroyed before the document it shows.
    EditorDocumentWindow window(video);
    window.showWindow();
    QApplication::setActiveWindow(window.widget());
    settle();
    WindowController& c = window.windowController();
    EXPECT_FALSE(c.toolbar()->itemView("cropTool")->isEnabled());
    // The C key, the tool setter and beginCrop each refuse the crop on a recording.
    QTest::keyClick(window.widget(), Qt::Key_C);
    EXPECT_NE(c.currentTool(), Tool::Crop);
    c.setCurrentTool(Tool::Crop);
    EXPECT_NE(c.currentTool(), Tool::Crop);
    EXPECT_EQ(window.contentViewController().canvasViewController()->beginCrop({5, 5}), nullptr);
}

TEST_F(EditorWindowTest, ClosingTheWindowAsksTheDocumentAndThenGoes)
{
    // As the document makes it: the document holds the window.
    auto made = std::make_shared<EditorDocumentWindow>(document);
    document.addWindowController(made);
    made->showWindow();
    // QPointer becomes null once the widget is deleted, which the last check relies on.
    QPointer<EditorWindowWidget> shown = made->widget();
    made.reset();

    // An edited document asks first; "Cancel" keeps everything.
    document.updateChangeCount(DocumentBase::ChangeType::Done);
    alerts.button = 1;
    shown->close();
    settle();
    ASSERT_FALSE(alerts.shown.empty());
    EXPECT_FALSE(document.isClosed());
    EXPECT_TRUE(shown && shown->isVisible());

    // Once the document is no longer edited, closing goes through.
    document.updateChangeCount(DocumentBase::ChangeType::Cleared);
    shown->close();
    settle();
    EXPECT_TRUE(document.isClosed());
    // Deferred deletions run only when their events are delivered, so the widget's deletion shows
    // up here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the widget went with its window";
}

// What the next start reads back from a draft is as editable as what was drawn: a click selects
// the mark, a drag moves it as one step, and the history starts empty.
TEST_F(EditorWindowTest, AMarkReadBackFromADraftCanBeSelectedAndMoved)
{
    Document drawn(&pool);
    QImage pixels(400, 300, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    drawn.setImage(std::make_unique<Image>(Picture::fromPixels(pixels), &pool));
    // The snapshot setup gives the drawn document what it needs for its data to be written out as
    // a draft.
    drawn.commonSetupForURL(QStringLiteral("/tmp/Shot.png"), InputType::AreaSnapshot);
    drawn.insertGraphics({shape(Rect(100, 100, 80, 60), 2, Color::rgb(1, 0, 0))}, {0});
    Error error;
    // The draft is the drawn document's data, which is then read into the fixture's document as a
    // fresh start would read it.
    const auto draft = drawn.dataOfType(Document::typeName, &error);
    ASSERT_TRUE(draft);
    ASSERT_TRUE(document.readFromData(*draft, Document::typeName, &error))
        << error.failureReason.toStdString();
    open();
    ASSERT_EQ(document.graphics().size(), 1u);
    EXPECT_FALSE(undo().canUndo());
    EXPECT_FALSE(document.isDocumentEdited());

    QWidget* view = canvas().canvasView();
    const Rect before = outlineOf(mark(0));
    // The centre of a thin strip along the mark's edge at y 100, converted to widget coordinates
    // using the view's height, is a point on the mark itself.
    const QPoint on = ViewGeometry::toQt(Rect(100, 100, 80, 2), view->height()).center().toPoint();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, on);
    settle();
    EXPECT_EQ(controller().selectionIndexes(), IndexSet{0});

    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, on);
    // Two 10-pixel moves make a drag of 20 pixels in all, which the release completes.
    QTest::mouseMove(view, on + QPoint(10, 0));
    QTest::mouseMove(view, on + QPoint(20, 0));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, on + QPoint(20, 0));
    settle();
    ASSERT_EQ(document.graphics().size(), 1u) << "the drag moved the mark, it drew none";
    EXPECT_EQ(outlineOf(mark(0)), before.offsetBy(20, 0));
    EXPECT_TRUE(document.isDocumentEdited());
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(outlineOf(mark(0)), before);
    // The single undo returns the mark, and nothing earlier is left to undo.
    EXPECT_FALSE(undo().canUndo());
}

} // namespace
} // namespace scrivlet
