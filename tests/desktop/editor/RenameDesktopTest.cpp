// SPDX-License-Identifier: GPL-3.0-or-later
// Renaming on a real X server: a click on the editor window's title opens the rename popover with
// the name ready to type over, Return stores what was typed, and a second click closes it.
#include "analytics/AnalyticsConstants.h"
#include "desktop/platform/DesktopTestSupport.h"
#include "editor/EditorConstants.h"
#include "editor/popover/Popover.h"
#include "editor/rename/RenameViewController.h"
#include "editor/rename/TitlebarRenameControl.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/RatingPrompt.h"
#include "editor/window/WindowController.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/SettingsGuard.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

using test::waitUntil;

// Builds the xdotool arguments that move the pointer to a point in global screen coordinates;
// callers append "click", "1" so the move and the click go out in one xdotool run.
QStringList at(QPoint global)
{
    return {"mousemove", QString::number(global.x()), QString::number(global.y())};
}

class RenameDesktop : public ::testing::Test {
    // Declared first, so it is destroyed after the editor and document and restores these four
    // keys once nothing else can still write them.
    test::SettingsGuard m_storedSettings{RatingPrompt::screenshotCounterKey,
                                         RatingPrompt::alreadyAskedKey, proTipKeys::suppress,
                                         analytics::keys::anonymousId};

public:
    RenameDesktop()
    {
        // Sets the pro tip suppress key to true for this test only; the guard above puts the
        // stored value back.
        UserDefaults::standard().setValue(proTipKeys::suppress, true);
        // Export's defaults are registered before the Export below is made and given its file
        // type.
        Export::registerDefaults();
        QImage pixels(480, 320, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        document.setImage(std::make_unique<Image>(Picture::fromPixels(pixels)));
        // The name "Shot" with the PNG type set next gives the title "Shot.png" that the test
        // checks first.
        document.setExport(std::make_unique<Export>(&document, QStringLiteral("Shot")));
        document.exportSettings()->setFileType(Export::pngType);
        editor = std::make_unique<EditorDocumentWindow>(document);
        editor->widget()->move(200, 100);
        editor->bringToFront();
    }
    ~RenameDesktop() override
    {
        // The window is destroyed before the drafts folder is removed; draftsFolder returns an
        // optional, so nothing is removed when it is empty.
        editor.reset();
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    EditorWindowWidget& window() const { return *editor->widget(); }
    TitlebarRenameControl* control() const { return editor->windowController().renameControl(); }
    // The control's centre in global coordinates, because xdotool moves the real pointer on the
    // screen.
    QPoint titleCentre() const { return control()->mapToGlobal(control()->rect().center()); }

    Document document;
    std::unique_ptr<EditorDocumentWindow> editor;
};

TEST_F(RenameDesktop, ClickingTheTitleAndTypingANameRenamesThePicture)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    ASSERT_EQ(window().titleLabel()->text(), "Shot.png");

    test::xdotool(at(titleCentre()) + QStringList{"click", "1"});
    ASSERT_TRUE(waitUntil([this] { return control()->isPopoverShown(); }));
    QLineEdit* field = control()->renameViewController()->filenameTextField();
    // The keyboard goes to the field, its text selected, so typing replaces the name.
    ASSERT_TRUE(waitUntil([field] { return field->hasFocus(); }));
    // Only the stem is selected, not ".png", so typing replaces the name and keeps the extension.
    EXPECT_EQ(field->selectedText(), "Shot");
    EXPECT_GE(control()->popover()->geometry().top(), control()->mapToGlobal(QPoint(0, 0)).y())
        << "below the title";

    // A 20 ms delay between keystrokes lets each key reach the field before the next.
    test::xdotool({"type", "--delay", "20", "Bug:Report"});
    ASSERT_TRUE(waitUntil([field] { return field->text() == "Bug:Report"; }));
    test::xdotool({"key", "Return"});
    ASSERT_TRUE(waitUntil([this] { return !control()->isPopoverShown(); }));
    // The typed colon is stored as a slash: "Bug:Report" becomes "Bug/Report", and the title gains
    // the ".png" extension.
    EXPECT_EQ(document.exportSettings()->filenameWithoutExtension(), "Bug/Report");
    EXPECT_EQ(window().titleLabel()->text(), "Bug/Report.png");
    // The window title is waited for rather than read at once, since it may change after the label
    // does.
    EXPECT_TRUE(waitUntil([this] { return window().windowTitle() == "Bug/Report.png"; }));
    EXPECT_TRUE(document.isDocumentEdited());

    // A click on the title opens it again, and a second one closes it.
    test::xdotool(at(titleCentre()) + QStringList{"click", "1"});
    ASSERT_TRUE(waitUntil([this] { return control()->isPopoverShown(); }));
    // The reopened field shows the stored name with the slash, not the text that was typed.
    EXPECT_EQ(field->text(), "Bug/Report");
    test::xdotool(at(titleCentre()) + QStringList{"click", "1"});
    EXPECT_TRUE(waitUntil([this] { return !control()->isPopoverShown(); }));
    // A 300 ms wait checks that the second click does not close the popover and then reopen it.
    test::settle(300);
    EXPECT_FALSE(control()->isPopoverShown()) << "and stays closed";
}

} // namespace
} // namespace scrivlet
