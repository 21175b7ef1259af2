// SPDX-License-Identifier: GPL-3.0-or-later
// The share tip on a real X server with the program's own clock: a click on the share button
// shows the tip over the whole screen, Escape dismisses it, and the share menu opens under the
// button afterwards.
#include "desktop/platform/DesktopTestSupport.h"
#include "editor/EditorConstants.h"
#include "editor/protips/ProTipController.h"
#include "editor/protips/ProTipView.h"
#include "editor/protips/ProTipWindow.h"
#include "editor/toolbar/EditorToolbar.h"
#include "editor/toolbar/ToolbarButton.h"
#include "editor/toolbar/ToolbarExportActions.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/RatingPrompt.h"
#include "editor/window/WindowController.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/marks/Graphic.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/SettingsGuard.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

using test::waitUntil;

// A share menu of two items, popped up where the toolbar asks.
class PopUpShareMenu : public ToolbarExportActions {
public:
    // Registers itself as the shared export actions, so the toolbar's share button calls
    // popUpShareMenu on this object.
    PopUpShareMenu()
    {
        menu.addAction(QStringLiteral("Upload"));
        menu.addAction(QStringLiteral("Copy"));
        setShared(this);
    }
    // Clears the shared pointer on destruction so it never points at a destroyed object.
    ~PopUpShareMenu() override { setShared(nullptr); }

    // No items are offered; the test only needs the pop-up call.
    std::vector<Item> items() const override { return {}; }
    void popUpShareMenu(QWidget* anchor) override
    {
        // Each anchor is recorded, so the test can check that exactly one call came from the share
        // button.
        anchors.push_back(anchor);
        // The menu's top-left goes at the anchor's bottom-left corner in global coordinates, which
        // the test checks to within 2 px.
        menu.popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
    }

    QMenu menu;
    // QPointer entries turn null if their widget is deleted, so a stale anchor never compares
    // equal to the button.
    std::vector<QPointer<QWidget>> anchors;
};

// Grabs the whole primary screen and writes it into the test output directory under `name`, for a
// person to look at; a failed save does not fail the test.
void saveShot(const QString& name)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    shot.save(QDir(QStringLiteral(SCRIVLET_TEST_OUTPUT_DIR)).filePath(name));
}

TEST(ShareTipDesktop, TheTipComesFirstAndTheMenuOpensOnceItIsDismissed)
{
    const test::SettingsGuard settings{RatingPrompt::screenshotCounterKey,
                                       RatingPrompt::alreadyAskedKey};
    QTemporaryDir dir;
    // A fresh defaults file in a temporary directory, so the tip counts as unseen and the test's
    // record of seeing it never reaches the standard defaults.
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.plist")));
    ProTipController& tips = ProTipController::sharedController();
    tips.setDefaults(&defaults);
    // Created before the editor, so it is registered before the share button is clicked and
    // destroyed after the window.
    PopUpShareMenu share;
    Graphic::registerDefaults(UserDefaults::standard());
    Document document;
    QImage pixels(480, 300, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(0xf4, 0xf8, 0xfc));
    document.setImage(std::make_unique<Image>(Picture::fromPixels(pixels)));
    auto editor = std::make_unique<EditorDocumentWindow>(document);
    editor->bringToFront();
    EditorWindowWidget& window = *editor->widget();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QWidget* button = editor->windowController().toolbar()->shareButton();
    ASSERT_NE(button, nullptr);
    const QPoint centre = button->mapToGlobal(button->rect().center());
    test::xdotool(
        {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});

    ASSERT_TRUE(waitUntil([&] { return tips.window() && tips.window()->isVisible(); }));
    ProTipView* tip = tips.currentTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->identifier(), proTips::shareTip);
    EXPECT_EQ(tip->label()->text(), proTips::share);
    // popUpShareMenu has not been called while the tip is up, so no anchor is recorded yet.
    EXPECT_TRUE(share.anchors.empty()) << "no menu while the tip is up";
    ASSERT_TRUE(QTest::qWaitForWindowActive(tips.window()));
    test::settle(300);
    saveShot(QStringLiteral("share-tip.png"));
    EXPECT_FALSE(share.menu.isVisible());

    // Escape dismisses the tip, and only then does the pending share menu open.
    test::xdotool({"key", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return share.menu.isVisible(); }))
        << "the menu opens once the tip is dismissed";
    EXPECT_EQ(tips.window(), nullptr);
    ASSERT_EQ(share.anchors.size(), 1u);
    EXPECT_EQ(share.anchors[0], button);
    const QPoint under = button->mapToGlobal(QPoint(0, button->height()));
    // A Manhattan distance of at most 2 px allows for rounding in where the window manager places
    // the menu.
    EXPECT_LE((share.menu.geometry().topLeft() - under).manhattanLength(), 2);
    test::settle(200);
    saveShot(QStringLiteral("share-menu-after-tip.png"));
    // The menu is closed so the next click tests a fresh opening.
    share.menu.close();

    // Seen once: the next click opens the menu straight away.
    test::xdotool(
        {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    // The tip was seen once, so this click goes straight to the menu without a tip window.
    ASSERT_TRUE(waitUntil([&] { return share.menu.isVisible(); }));
    EXPECT_EQ(tips.window(), nullptr);
    share.menu.close();

    editor.reset();
    // The controller lets go of the local defaults before they and their directory go out of
    // scope.
    tips.setDefaults(nullptr);
    if (const auto folder = DocumentController::draftsFolder())
        QDir(*folder).removeRecursively();
}

} // namespace
} // namespace scrivlet
