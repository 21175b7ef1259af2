// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's share button: the share tip comes first, once, and the share menu opens when the
// tip is dismissed.
#include "editor/EditorConstants.h"
#include "editor/protips/ProTipController.h"
#include "editor/protips/ProTipView.h"
#include "editor/protips/ProTipWindow.h"
#include "editor/toolbar/EditorToolbar.h"
#include "editor/toolbar/ToolbarButton.h"
#include "editor/toolbar/ToolbarExportActions.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/WindowController.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/marks/Graphic.h"
#include "platform/base/concurrency/ManualClock.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/ManualPool.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

// The share menu as the toolbar reaches it: every pop-up is kept with the button it opened at.
class RecordingShareMenu : public ToolbarExportActions {
public:
    // Being the shared export actions for the fixture's lifetime is what lets the toolbar reach
    // this recorder.
    RecordingShareMenu() { setShared(this); }
    ~RecordingShareMenu() override { setShared(nullptr); }

    // The menu has no items; only popUpShareMenu is checked.
    std::vector<Item> items() const override { return {}; }
    // Records where the menu would open instead of showing it.
    void popUpShareMenu(QWidget* anchor) override { anchors.push_back(anchor); }

    // QPointer entries become null once the widget they point to is deleted.
    std::vector<QPointer<QWidget>> anchors;
};

class ShareMenuTest : public ::testing::Test {
public:
    ShareMenuTest()
    {
        // The shared tip controller reads and writes the fixture's own defaults file, not the
        // standard ones.
        tips.setDefaults(&defaults);
        Graphic::registerDefaults(UserDefaults::standard());
        QImage pixels(200, 150, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        document.setImage(std::make_unique<Image>(Picture::fromPixels(pixels), &pool));
        editor = std::make_unique<EditorDocumentWindow>(document);
        editor->showWindow();
        QApplication::setActiveWindow(editor->widget());
    }
    // A tip still showing is closed and the clock is run so that its follow-up finishes. Only then
    // are the window destroyed and the defaults detached from the shared controller. Any drafts
    // folder is removed last.
    ~ShareMenuTest() override
    {
        if (tips.window())
            tips.window()->close();
        clock.runDue();
        editor.reset();
        tips.setDefaults(nullptr);
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    QWidget* shareButton() const { return editor->windowController().toolbar()->shareButton(); }
    void pressShare() const { QTest::mouseClick(shareButton(), Qt::LeftButton); }

    // Declared before the defaults, so the temporary folder exists when the defaults file path is
    // made.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.plist")};
    // Work that is due after a tip closes runs only when a test calls runDue.
    ManualClock clock;
    // The controller is shared across the whole process, which is why the destructor detaches its
    // defaults.
    ProTipController& tips = ProTipController::sharedController();
    // Built before the window, so the menu is already shared when the toolbar is made; it is
    // destroyed after the window.
    RecordingShareMenu menu;
    test::ManualPool pool;
    Document document{&pool};
    std::unique_ptr<EditorDocumentWindow> editor;
};

TEST_F(ShareMenuTest, TheShareTipComesFirstAndTheMenuOpensWhenItIsDismissed)
{
    ASSERT_NE(shareButton(), nullptr);
    pressShare();
    ASSERT_NE(tips.currentTip(), nullptr) << "the first share shows the tip";
    EXPECT_EQ(tips.currentTip()->identifier(), proTips::shareTip);
    // Showing the tip stores the share key, which is why the second press shows no tip.
    EXPECT_TRUE(defaults.boolValue(proTipKeys::share));
    EXPECT_TRUE(menu.anchors.empty()) << "not while the tip is up";

    tips.window()->close();
    // Closing the tip alone opens nothing; the menu opens once the clock runs what is due.
    clock.runDue();
    ASSERT_EQ(menu.anchors.size(), 1u);
    EXPECT_EQ(menu.anchors[0], shareButton()) << "under the share button";

    pressShare();
    EXPECT_EQ(tips.currentTip(), nullptr) << "once only";
    // With the tip already seen, the press opens the menu with no clock run.
    ASSERT_EQ(menu.anchors.size(), 2u) << "then the menu opens at once";
    EXPECT_EQ(menu.anchors[1], shareButton());
}

TEST_F(ShareMenuTest, NoTipWhileTipsAreOff)
{
    // With tips suppressed, the first press goes straight to the menu.
    defaults.setValue(proTipKeys::suppress, true);
    pressShare();
    EXPECT_EQ(tips.currentTip(), nullptr);
    EXPECT_EQ(menu.anchors.size(), 1u);
}

TEST_F(ShareMenuTest, AWindowClosedBehindTheTipOpensNoMenu)
{
    pressShare();
    ASSERT_NE(tips.currentTip(), nullptr);
    // The window is destroyed while its tip is still up; running the clock after the tip closes
    // then records no pop-up.
    editor.reset();
    tips.window()->close();
    clock.runDue();
    EXPECT_TRUE(menu.anchors.empty());
}

} // namespace
} // namespace scrivlet
