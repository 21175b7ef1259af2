// SPDX-License-Identifier: GPL-3.0-or-later
#include "analytics/AnalyticsConstants.h"
#include "editor/EditorConstants.h"
#include "editor/popover/Popover.h"
#include "editor/rename/RenameViewController.h"
#include "editor/rename/TitlebarRenameControl.h"
#include "editor/share/ShareActions.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/RatingPrompt.h"
#include "editor/window/WindowController.h"
#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "model/export/SafeFileName.h"
#include "platform/base/concurrency/ManualClock.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/ManualPool.h"
#include "support/SettingsGuard.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

using std::chrono::milliseconds;

// An editor window of a picture named "Shot", exported as PNG, shown, with the clock in the
// test's hand.
class TitlebarRenameTest : public ::testing::Test {
public:
    // Tips are suppressed so none covers the editor. The 400×200 white picture is named "Shot" and
    // set to PNG, and the window is activated so key presses reach the rename field. The write
    // counter is attached only after setup, so setup writes are not counted.
    TitlebarRenameTest()
    {
        UserDefaults::standard().setValue(proTipKeys::suppress, true);
        Export::registerDefaults();
        QImage pixels(400, 200, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        document.setImage(std::make_unique<Image>(Picture::fromPixels(pixels), &pool));
        document.setExport(std::make_unique<Export>(&document, QStringLiteral("Shot")));
        document.exportSettings()->setFileType(Export::pngType);
        editor = std::make_unique<EditorDocumentWindow>(document);
        editor->widget()->resize(900, 600);
        editor->showWindow();
        QApplication::setActiveWindow(editor->widget());
        settle();
        writes = document.exportSettings()->observe(keys::exportFilename, [this](const Change& c) {
            // Notifications flagged isPrior are skipped, so `written` counts one per stored
            // change.
            if (!c.isPrior)
                ++written;
        });
    }
    // The observation captures this and the document, so it is dropped before the editor. Events
    // are then settled so deferred deletes run, and any drafts folder is removed.
    ~TitlebarRenameTest() override
    {
        writes = {};
        editor.reset();
        settle();
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    // Five rounds of processEvents let chains of posted events and deleteLater calls finish, which
    // one round may leave half done.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    TitlebarRenameControl* control() const { return editor->windowController().renameControl(); }
    QLabel* title() const { return editor->widget()->titleLabel(); }
    QLineEdit* field() const { return control()->renameViewController()->filenameTextField(); }
    QComboBox* formats() const
    {
        return control()->renameViewController()->fileFormatPopUpButton();
    }
    QString stored() const { return document.exportSettings()->filenameWithoutExtension(); }
    // Opens the popover, types `text` over the name and presses Return.
    void rename(const QString& text)
    {
        // Opens only when closed, so the case loop below works whether or not the previous Return
        // left the popover open.
        if (!control()->isPopoverShown())
            control()->showPopover();
        // An ASSERT in a void helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(control()->isPopoverShown());
        field()->setText(text);
        QTest::keyClick(field(), Qt::Key_Return);
        settle();
    }
    // Advances the manual clock and then settles, so timers it fires and the events they post are
    // done before the next check.
    void run(int ms)
    {
        clock.advance(milliseconds(ms));
        settle();
    }
    // The presentation value is the animated one; the model value, read through opacity(), jumps
    // to its target at once (see the arrow test).
    double arrow() const { return control()->arrowLayer().presentationOpacity(); }
    void enter()
    {
        // Local point (2, 2) is inside the control; the global point is mapped from it so both
        // agree.
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), control()->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(control(), &event);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(control(), &event);
    }

    // Lists the standard-defaults keys these tests write, including the image file-type default
    // set by the format menu.
    test::SettingsGuard settings{{proTipKeys::suppress, RatingPrompt::screenshotCounterKey,
                                  RatingPrompt::alreadyAskedKey, analytics::keys::anonymousId,
                                  Export::fileTypeKeyForDocumentType(DocumentType::Image)}};
    ManualClock clock;
    test::ManualPool pool;
    // Built after pool, whose address it takes.
    Document document{&pool};
    std::unique_ptr<EditorDocumentWindow> editor;
    Observation writes;
    int written = 0;
};

// A click opens the popover with the whole name selected, PNG chosen, and the control as anchor. A
// second click closes it, and nothing is written.
TEST_F(TitlebarRenameTest, AClickOnTheTitleOpensThePopoverWithTheNameSelectedAndAnotherClosesIt)
{
    ASSERT_NE(control(), nullptr);
    QTest::mouseClick(control(), Qt::LeftButton, {}, control()->rect().center());
    settle();
    ASSERT_TRUE(control()->isPopoverShown());
    EXPECT_EQ(field()->text(), "Shot");
    EXPECT_EQ(field()->selectedText(), "Shot");
    EXPECT_EQ(formats()->currentData().toString(), Export::pngType);
    EXPECT_EQ(control()->popover()->anchor(), control());

    // The popover's own press filter leaves the title alone, so the click toggles it shut.
    QTest::mouseClick(control(), Qt::LeftButton, {}, control()->rect().center());
    settle();
    EXPECT_FALSE(control()->isPopoverShown());
    EXPECT_EQ(written, 0);
}

// Each row types a name and presses Return. A colon is stored as a slash, an empty name is
// ignored, and a write happens only when the stored value changes. For example, "Bug:Report" after
// "Bug/Report" is already stored maps to the same value, so nothing is written. Both titles always
// show the stored name plus ".png".
TEST_F(TitlebarRenameTest, TypedNamesAreStoredWithColonsAsSlashesAndOnlyWhenTheyChange)
{
    const struct {
        const char* what;
        QString typed;
        QString stored;
        bool writes;
    } cases[] = {
        {"unchanged", "Shot", "Shot", false},
        {"empty", "", "Shot", false},
        {"a colon between words", "Bug:Report", "Bug/Report", true},
        {"the same name, typed with its colon", "Bug:Report", "Bug/Report", false},
        {"a slash typed as such", "Bug/Report", "Bug/Report", false},
        {"a colon alone", ":", "/", true},
        {"dots only", "..", "..", true},
        {"a climb out of the folder", "../../x", "../../x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = written;
        const bool wasEdited = document.isDocumentEdited();
        rename(c.typed);
        EXPECT_FALSE(control()->isPopoverShown()) << "Return always closes";
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(written - before, c.writes ? 1 : 0);
        EXPECT_EQ(title()->text(), c.stored + ".png");
        EXPECT_EQ(editor->widget()->windowTitle(), c.stored + ".png");
        if (!c.writes)
            EXPECT_EQ(document.isDocumentEdited(), wasEdited);
        else
            EXPECT_TRUE(document.isDocumentEdited());
    }
    // The names stay as typed; the files made from them stay one name inside their folder.
    EXPECT_EQ(SafeFileName::component(QStringLiteral(".."), QStringLiteral("png")),
              QStringLiteral("Untitled.png"));
    // The last stored name, "../../x", becomes the file name "..-..-x.png", and ".." alone becomes
    // "Untitled.png".
    EXPECT_EQ(SafeFileName::component(stored(), QStringLiteral("png")),
              QStringLiteral("..-..-x.png"));
}

// A release half the drag distance away still counts as a click and opens the popover; a move two
// pixels past the drag distance makes the press no click.
TEST_F(TitlebarRenameTest, AWobbleStillClicksButADragIsNoClick)
{
    const QPoint middle = control()->rect().center();
    const int distance = QApplication::startDragDistance();
    // Less than the drag distance: a click.
    QTest::mousePress(control(), Qt::LeftButton, {}, middle);
    QTest::mouseMove(control(), middle + QPoint(distance / 2, 0));
    QTest::mouseRelease(control(), Qt::LeftButton, {}, middle + QPoint(distance / 2, 0));
    settle();
    EXPECT_TRUE(control()->isPopoverShown());
    control()->closePopover();

    // Past it, the window moves (by the window manager) and nothing opens.
    QTest::mousePress(control(), Qt::LeftButton, {}, middle);
    // Built by hand so the move carries Qt::LeftButton as a held button, as during a real drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(middle + QPoint(distance + 2, 0)),
                     control()->mapToGlobal(QPointF(middle + QPoint(distance + 2, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control(), &move);
    QTest::mouseRelease(control(), Qt::LeftButton, {}, middle + QPoint(distance + 2, 0));
    settle();
    EXPECT_FALSE(control()->isPopoverShown());
}

// Escape and a click in the content view both close without storing the typed text, and reopening
// shows the stored name again.
TEST_F(TitlebarRenameTest, EscapeAndAClickElsewhereCloseWithoutWriting)
{
    control()->showPopover();
    field()->setText("Typed");
    QTest::keyClick(field(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(control()->isPopoverShown());
    EXPECT_EQ(stored(), "Shot");

    control()->showPopover();
    EXPECT_EQ(field()->text(), "Shot") << "the field shows the stored name each time";
    field()->setText("Typed");
    QWidget* content = editor->widget()->contentView();
    QTest::mouseClick(content, Qt::LeftButton, {}, content->rect().center());
    settle();
    EXPECT_FALSE(control()->isPopoverShown());
    EXPECT_EQ(stored(), "Shot");
    EXPECT_EQ(written, 0);
    // A name no document could be saved with cannot be typed.
    EXPECT_EQ(field()->maxLength(), Export::kMaxStoredLength);
}

// Picking ".jpg" sets the file type, the title's extension, and the image default while the
// popover stays open. On reopening, the menu follows a type changed elsewhere; GIF, which it does
// not list, leaves index 0 and is not overwritten.
TEST_F(TitlebarRenameTest, TheFormatMenuSetsTheTypeTheTitleAndTheDefaultAndStaysOpen)
{
    control()->showPopover();
    ASSERT_EQ(formats()->count(), 2);
    EXPECT_EQ(formats()->itemText(0), ".png");
    EXPECT_EQ(formats()->itemText(1), ".jpg");
    EXPECT_EQ(formats()->itemData(1).toString(), Export::jpegType);

    formats()->setCurrentIndex(1);
    // QComboBox emits activated only for user choices, not for setCurrentIndex, so the test emits
    // it to act as the user.
    emit formats()->activated(1);
    settle();
    EXPECT_EQ(document.exportSettings()->fileType(), Export::jpegType);
    EXPECT_EQ(title()->text(), "Shot.jpg");
    EXPECT_EQ(Export::defaultFileTypeForDocumentType(DocumentType::Image), Export::jpegType);
    EXPECT_TRUE(control()->isPopoverShown());
    EXPECT_EQ(stored(), "Shot");

    // Shown again after the type changed elsewhere, the menu follows it; a type it does not
    // list leaves the choice as it was, and the menu is filled only once.
    control()->closePopover();
    document.exportSettings()->setFileType(Export::pngType);
    control()->showPopover();
    EXPECT_EQ(formats()->currentIndex(), 0);
    control()->closePopover();
    document.exportSettings()->setFileType(Export::gifType);
    control()->showPopover();
    EXPECT_EQ(formats()->currentIndex(), 0);
    EXPECT_EQ(formats()->count(), 2);
    EXPECT_EQ(document.exportSettings()->fileType(), Export::gifType) << "nothing written";
}

// renameImage through the responder chain opens the popover and does not toggle it. A share action
// closes it first and drops the half-typed name.
TEST_F(TitlebarRenameTest, TheRenameCommandOnlyOpensAndEveryShareActionClosesFirst)
{
    ResponderChain& chain = ResponderChain::shared();
    QAction item(QStringLiteral("Rename"));
    ASSERT_TRUE(chain.sendAction(QStringLiteral("renameImage"), &item, editor->widget()));
    settle();
    EXPECT_TRUE(control()->isPopoverShown());
    ASSERT_TRUE(chain.sendAction(QStringLiteral("renameImage"), &item, editor->widget()));
    settle();
    EXPECT_TRUE(control()->isPopoverShown()) << "the command does not toggle";

    field()->setText("Half typed");
    editor->windowController().shareActions().perform(QStringLiteral("copyImage"), &item);
    EXPECT_FALSE(control()->isPopoverShown());
    EXPECT_EQ(stored(), "Shot");
    settle();
}

// The arrow waits 180 ms and then fades over 60 ms, so it is still dim at 170 ms, partway at 190
// ms, and full by 250 ms. The open popover keeps it bright after the pointer leaves, and leaving
// before the delay ends cancels the brightening.
TEST_F(TitlebarRenameTest, TheArrowBrightensAfterTheDelayAndStaysWhileThePopoverIsOpen)
{
    EXPECT_DOUBLE_EQ(arrow(), TitlebarRenameControl::targetOpacity);
    enter();
    run(170);
    EXPECT_DOUBLE_EQ(arrow(), 0.35) << "not before 0.18 s";
    run(20);
    EXPECT_GT(arrow(), 0.35);
    EXPECT_LT(arrow(), 1.0) << "fading in over 0.06 s";
    EXPECT_DOUBLE_EQ(control()->arrowLayer().opacity(), 1.0) << "the model value is set at once";
    run(60);
    EXPECT_DOUBLE_EQ(arrow(), 1.0);

    // Open, the popover keeps it bright after the pointer left.
    control()->showPopover();
    leave();
    run(300);
    EXPECT_DOUBLE_EQ(arrow(), 1.0);
    // Closed with the pointer away, it dims 0.18 s later.
    control()->closePopover();
    run(170);
    EXPECT_DOUBLE_EQ(arrow(), 1.0);
    run(80);
    EXPECT_DOUBLE_EQ(arrow(), 0.35);

    // Leaving 0.1 s after entering cancels the brightening.
    enter();
    run(100);
    leave();
    run(400);
    EXPECT_DOUBLE_EQ(arrow(), 0.35);
}

// The control covers the title text centred in its label, plus 10 pixels on the right for the
// arrow. For example, a 300-wide label with 80-wide text gives x = label.x() + 110 and width 90.
// The arrow sits flush right, 6 pixels above the bottom.
TEST_F(TitlebarRenameTest, TheControlCoversTheTitleTextWithTheArrowAtItsRightEnd)
{
    const auto textFrame = [this] {
        const int width = title()->fontMetrics().horizontalAdvance(title()->text());
        const QRect label = title()->geometry();
        return QRect(label.x() + (label.width() - width) / 2, label.y(), width, label.height());
    };
    const QRect shortTitle = textFrame();
    EXPECT_EQ(control()->geometry(), shortTitle.adjusted(0, 0, 10, 0));
    QWidget* arrowView = control()->arrowView();
    EXPECT_EQ(arrowView->geometry().right(), control()->width() - 1);
    EXPECT_EQ(arrowView->geometry().bottom(), control()->height() - 6 - 1);

    document.exportSettings()->setFilenameWithoutExtension("A much longer name for this shot");
    settle();
    EXPECT_EQ(control()->geometry(), textFrame().adjusted(0, 0, 10, 0));
    // A longer name widens the centred text, so the right edge and the arrow move right.
    EXPECT_GT(control()->geometry().right(), shortTitle.right() + 10) << "the arrow moved right";
}

// With no title label, the geometry is an empty rect plus the 10-pixel arrow margin, and no
// popover is ever made.
TEST(TitlebarRenameWithoutTitle, NothingIsPlacedAndThePopoverNeverShows)
{
    TitlebarRenameControl control(nullptr, nullptr);
    EXPECT_EQ(control.geometry(), QRect(0, 0, 10, 0));
    control.showPopover();
    EXPECT_FALSE(control.isPopoverShown());
    EXPECT_EQ(control.popover(), nullptr);
}

// A screen recording, even one whose movie file is missing, offers only ".gif"; choosing it sets
// the file type and overwrites the stale video default.
TEST(RenameRecording, ARecordingOffersOnlyGifAndStoresItAsTheVideoDefault)
{
    const QString videoKey = Export::fileTypeKeyForDocumentType(DocumentType::Video);
    test::SettingsGuard settings{{videoKey}};
    Export::registerDefaults();
    UserDefaults::standard().setValue(videoKey, QStringLiteral("stale"));
    Document video;
    // A recording whose movie is missing is still a recording.
    video.readVideoFromURL(QStringLiteral("/nonexistent/movie.mov"), InputType::ScreenRecording);
    ASSERT_EQ(video.documentType(), DocumentType::Video);
    ASSERT_NE(video.exportSettings(), nullptr);
    RenameViewController rename;
    rename.setDocument(&video);
    rename.viewWillAppear();
    ASSERT_EQ(rename.fileFormatPopUpButton()->count(), 1);
    EXPECT_EQ(rename.fileFormatPopUpButton()->itemText(0), ".gif");
    emit rename.fileFormatPopUpButton()->activated(0);
    EXPECT_EQ(video.exportSettings()->fileType(), Export::gifType);
    EXPECT_EQ(UserDefaults::standard().stringValue(videoKey), Export::gifType);
}

} // namespace
} // namespace scrivlet
