// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/input/Modifiers.h"
#include "sharing/SharingConstants.h"
#include "sharing/ui/AlternateMenu.h"
#include "sharing/ui/ExportActionsController.h"
#include "sharing/ui/NamedImage.h"
#include "support/SettingsGuard.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace scrivlet {
namespace {

// How many pixels of `icon` at `side` points are drawn (not transparent).
int inkedPixels(const QIcon& icon, int side)
{
    // Renders the icon at side by side pixels and counts the pixels whose alpha is above zero.
    const QImage image = icon.pixmap(QSize(side, side)).toImage();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return inked;
}

// The suffixes of the toolbar keys, one per export action, in the controller's order.
const QStringList kTitles = {"Upload", "Email", "Copy", "Message", "Tweet", "Post", "Save", "Drag"};

class ExportActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removing the stored keys makes each controller behave as on first launch.
        for (const QString& key : storedKeys())
            UserDefaults::standard().remove(key);
        // Clears any forced modifier state a previous test may have left.
        Modifiers::overrideForTesting(std::nullopt);
    }
    void TearDown() override { Modifiers::overrideForTesting(std::nullopt); }
    // Which actions show in the toolbar, and the upload service; each test starts without them.
    static QStringList storedKeys()
    {
        QStringList keys{sharing::keys::uploadServiceType};
        for (const QString& title : kTitles)
            keys << QStringLiteral("kShowActionInToolbar") + title;
        return keys;
    }

    // "Title [shortcut] (alt)" for each item of `menu` its action offers.
    static QStringList describe(const QMenu* menu)
    {
        QStringList out;
        for (const QAction* action : menu->actions()) {
            // Hidden items are skipped entirely, while alternates are listed and marked "(alt)".
            if (AlternateMenu::isHidden(action))
                continue;
            QString line = action->text();
            if (!action->shortcut().isEmpty())
                line += " [" + action->shortcut().toString() + "]";
            if (AlternateMenu::isAlternate(action))
                line += " (alt)";
            out << line;
        }
        return out;
    }

    static QStringList visibleTitles(const QMenu* menu)
    {
        QStringList out;
        for (const QAction* action : menu->actions()) {
            if (action->isVisible())
                out << action->text();
        }
        return out;
    }

    // A member, so it is built with the fixture before SetUp removes the keys.
    test::SettingsGuard settings{storedKeys()};
};

TEST_F(ExportActionsTest, MainMenuListsEveryActionWithItsShortcutAndAlternate)
{
    ExportActionsController controller;
    QMenu* menu = controller.mainMenuShareMenu();
    EXPECT_EQ(menu->title(), "Share");
    // The main menu is 155 wide; the contextual menu is checked at 130 below.
    EXPECT_EQ(menu->minimumWidth(), 155);
    EXPECT_EQ(describe(menu), (QStringList{"Upload [Ctrl+Return]", "Email [Ctrl+I]",
                                           "Email Link [Ctrl+Shift+I] (alt)", "Copy [Ctrl+Shift+C]",
                                           "Tweet Link", "Post Link", "Save [Ctrl+S]", "Drag"}));
    // Asking again returns the same menu.
    EXPECT_EQ(controller.mainMenuShareMenu(), menu) << "built once";
    // Closed, both the item and its alternate stay visible, so both shortcuts fire.
    EXPECT_EQ(visibleTitles(menu).size(), 8);
}

TEST_F(ExportActionsTest, PopUpMenusHaveTheSameItemsWithoutShortcuts)
{
    ExportActionsController controller;
    const QStringList expected{
        "Upload", "Email", "Email Link (alt)", "Copy", "Tweet Link", "Post Link", "Save", "Drag"};
    // The pop-up menus list the same items as the main menu but show no shortcuts.
    EXPECT_EQ(describe(controller.shareButtonShareMenu()), expected);
    EXPECT_EQ(describe(controller.contextualShareMenu()), expected);
    EXPECT_EQ(controller.contextualShareMenu()->minimumWidth(), 130);

    // The menu font reaches the pop-up menus, built or not, and never the main menu.
    QFont font;
    font.setPointSize(31);
    controller.setPopUpMenuFont(font);
    EXPECT_EQ(controller.shareButtonShareMenu()->font().pointSize(), 31);
    EXPECT_EQ(controller.contextualShareMenu()->font().pointSize(), 31);
    EXPECT_NE(controller.mainMenuShareMenu()->font().pointSize(), 31);
}

TEST_F(ExportActionsTest, ShiftShowsTheAlternatesInPlaceOfTheirItems)
{
    ExportActionsController controller;
    QMenu* menu = controller.contextualShareMenu();
    // With Shift off, each alternate is hidden and its item shown; with Shift on, the alternate
    // replaces it.
    AlternateMenu::showForShift(menu, false);
    EXPECT_EQ(visibleTitles(menu),
              (QStringList{"Upload", "Email", "Copy", "Tweet Link", "Post Link", "Save", "Drag"}));
    AlternateMenu::showForShift(menu, true);
    EXPECT_EQ(visibleTitles(menu), (QStringList{"Upload", "Email Link", "Copy", "Tweet Link",
                                                "Post Link", "Save", "Drag"}));

    // An open menu follows Shift going down and up.
    Modifiers::overrideForTesting(Qt::NoModifier);
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    EXPECT_TRUE(visibleTitles(menu).contains("Email"));
    // Shift key events sent straight to the open menu switch its alternates in and out.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::sendEvent(menu, &press);
    EXPECT_TRUE(visibleTitles(menu).contains("Email Link"));
    EXPECT_FALSE(visibleTitles(menu).contains("Email"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &release);
    EXPECT_TRUE(visibleTitles(menu).contains("Email"));
    menu->hide();
    // Once hidden, the menu shows all 8 entries again, as in its closed state.
    EXPECT_EQ(visibleTitles(menu).size(), 8);
}

TEST_F(ExportActionsTest, AnActionInTheToolbarLeavesOnlyTheShareButtonMenu)
{
    ExportActionsController controller;
    ExportAction* email = controller.exportAction(ExportActionType::Email);
    QMenu* shareButton = controller.shareButtonShareMenu();
    // The spy counts every emission, so repeated calls with the same value are counted too.
    QSignalSpy told(email, &ExportAction::showInToolbarChanged);

    // Putting Email in the toolbar stores its flag and hides both Email and Email Link in the
    // share button menu only.
    email->setShowInToolbar(true);
    EXPECT_TRUE(UserDefaults::standard().boolValue("kShowActionInToolbarEmail"));
    EXPECT_FALSE(visibleTitles(shareButton).contains("Email"));
    EXPECT_FALSE(visibleTitles(shareButton).contains("Email Link"));
    AlternateMenu::showForShift(shareButton, true);
    EXPECT_FALSE(visibleTitles(shareButton).contains("Email Link")) << "Shift cannot bring it back";
    EXPECT_TRUE(visibleTitles(controller.mainMenuShareMenu()).contains("Email"));
    EXPECT_TRUE(visibleTitles(controller.contextualShareMenu()).contains("Email"));

    email->setShowInToolbar(false);
    email->setShowInToolbar(false);
    // Three calls give three signals, including the repeated false.
    EXPECT_EQ(told.count(), 3) << "told of every call";
    EXPECT_TRUE(AlternateMenu::isAlternate(email->shareButtonAltarnateMenuItem()));
    AlternateMenu::showForShift(shareButton, true);
    EXPECT_TRUE(visibleTitles(shareButton).contains("Email Link"));
    EXPECT_FALSE(visibleTitles(shareButton).contains("Email"));
}

TEST_F(ExportActionsTest, FirstLaunchWritesEveryToolbarFlag)
{
    // A flag stored before the controller exists is kept; every other flag is written as false.
    UserDefaults::standard().setValue("kShowActionInToolbarSave", true);
    ExportActionsController controller;
    for (const auto& action : controller.exportActions()) {
        EXPECT_FALSE(UserDefaults::standard().value(action->key()).isNil())
            << action->key().toStdString();
        EXPECT_EQ(action->showInToolbar(), action->exportActionType() == ExportActionType::Save);
    }
    // Index 10 counts every action in the menu, hidden ones included; Save's item there is hidden
    // because Save is in the toolbar.
    EXPECT_FALSE(controller.shareButtonShareMenu()->actions().at(10)->isVisible()) << "Save";
}

// No messaging service, and nothing that posts a file to a social network: Message is not
// offered, Tweet and Post only as links, and none of the three reaches the toolbar.
TEST_F(ExportActionsTest, WhatTheDesktopCannotShareIsNotOffered)
{
    // Even with its stored flag true, Tweet stays out of the toolbar.
    UserDefaults::standard().setValue("kShowActionInToolbarTweet", true);
    ExportActionsController controller;
    for (ExportActionType type :
         {ExportActionType::Message, ExportActionType::Tweet, ExportActionType::Post}) {
        const ExportAction* action = controller.exportAction(type);
        EXPECT_FALSE(action->showInToolbar());
        EXPECT_FALSE(action->toolbarItem()->isVisible());
        EXPECT_FALSE(action->mainMenuMenuItem()->isVisible());
        // In the main menu, only Message has no visible Link alternate.
        EXPECT_EQ(action->mainMenuAltarnateMenuItem()->isVisible(),
                  type != ExportActionType::Message);
    }
    QMenu* shareButton = controller.shareButtonShareMenu();
    AlternateMenu::showForShift(shareButton, false);
    EXPECT_TRUE(visibleTitles(shareButton).contains("Tweet Link"));
    EXPECT_FALSE(visibleTitles(shareButton).contains("Message Link"));
}

TEST_F(ExportActionsTest, UploadImagesFollowTheSelectedService)
{
    ExportActionsController controller;
    ExportAction* upload = controller.exportAction(ExportActionType::Upload);
    ExportAction* copy = controller.exportAction(ExportActionType::Copy);
    EXPECT_EQ(upload->menuItemImageName(), "Action Upload");
    EXPECT_EQ(copy->toolbarItemImageName(), "Toolbar Copy");
    // Service type 2 gives the CloudApp images and 1 the Dropbox ones, while 3 falls back to the
    // plain Upload image; Copy's image does not change.
    UserDefaults::standard().setValue(sharing::keys::uploadServiceType, 2);
    EXPECT_EQ(upload->menuItemImageName(), "Action CloudApp");
    EXPECT_EQ(upload->toolbarItemImageName(), "Toolbar CloudApp");
    UserDefaults::standard().setValue(sharing::keys::uploadServiceType, 1);
    EXPECT_EQ(upload->menuItemImageName(), "Action Dropbox");
    UserDefaults::standard().setValue(sharing::keys::uploadServiceType, 3);
    EXPECT_EQ(upload->menuItemImageName(), "Action Upload");
    EXPECT_EQ(copy->menuItemImageName(), "Action Copy");
}

TEST_F(ExportActionsTest, ToolbarItemsAreNamedAfterTheirAction)
{
    ExportActionsController controller;
    QStringList names;
    for (const auto& action : controller.exportActions()) {
        names << action->toolbarItem()->objectName();
        EXPECT_EQ(action->toolbarItem()->toolTip(), action->title());
    }
    // Each object name is "Action" followed by the action's key suffix, in the controller's order.
    EXPECT_EQ(names, (QStringList{"ActionUpload", "ActionEmail", "ActionCopy", "ActionMessage",
                                  "ActionTweet", "ActionPost", "ActionSave", "ActionDrag"}));
    EXPECT_EQ(controller.exportAction(ExportActionType::Copy)->keyEquivalentModifierMask(),
              0x120000u);
    EXPECT_EQ(
        controller.exportAction(ExportActionType::Tweet)->alternateKeyEquivalentModifierMask(),
        0x20000u);
    // Drag has no alternate action.
    EXPECT_EQ(controller.exportAction(ExportActionType::Drag)->alternateAction(), "");
}

} // namespace
} // namespace scrivlet

namespace scrivlet {
namespace {

TEST_F(ExportActionsTest, EveryShareItemShowsAPicture)
{
    ExportActionsController controller;
    for (const auto& action : controller.exportActions()) {
        const QIcon menuIcon = action->mainMenuMenuItem()->icon();
        const QIcon toolbarIcon = action->toolbarItem()->icon();
        EXPECT_FALSE(menuIcon.isNull()) << action->title().toStdString();
        // Menu icons at 16 and toolbar icons at 18 must each draw more than 12 pixels.
        EXPECT_GT(inkedPixels(menuIcon, 16), 12) << action->title().toStdString();
        EXPECT_GT(inkedPixels(toolbarIcon, 18), 12) << action->title().toStdString();
    }
    // The service pictures differ from each other and from the plain Upload picture.
    const QImage upload = NamedImage::icon("Toolbar Upload").pixmap(18, 18).toImage();
    const QImage dropbox = NamedImage::icon("Toolbar Dropbox").pixmap(18, 18).toImage();
    const QImage cloudApp = NamedImage::icon("Toolbar CloudApp").pixmap(18, 18).toImage();
    EXPECT_NE(upload, dropbox);
    EXPECT_NE(upload, cloudApp);
    EXPECT_NE(dropbox, cloudApp);
    // An unknown name gives a null icon.
    EXPECT_TRUE(NamedImage::icon("Toolbar Nothing").isNull());
}

} // namespace
} // namespace scrivlet
