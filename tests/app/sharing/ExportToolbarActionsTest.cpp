// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sharing/ExportToolbarActions.h"

#include "sharing/SharingTestSupport.h"
#include "sharing/ui/ExportAction.h"
#include "sharing/ui/ExportActionsController.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

using namespace scrivlet;

TEST(ExportToolbarActionsTest, OffersEachActionsToolbarItemAndFollowsWhereItIsShown)
{
    const test::SettingsGuard settings{test::toolbarActionKeys()};
    ExportActionsController controller;
    ExportToolbarActions actions(controller);
    const auto items = actions.items();
    ASSERT_EQ(items.size(), controller.exportActions().size());
    ExportAction* copy = controller.exportAction(ExportActionType::Copy);
    const auto item = std::find_if(items.begin(), items.end(),
                                   [&](const auto& i) { return i.action == copy->toolbarItem(); });
    ASSERT_NE(item, items.end());
    EXPECT_EQ(item->identifier, QStringLiteral("ActionCopy"));

    QSignalSpy shown(&actions, &ToolbarExportActions::showInToolbarChanged);
    const bool before = copy->showInToolbar();
    copy->setShowInToolbar(!before);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0][0].toString(), QStringLiteral("ActionCopy"));
    EXPECT_EQ(shown[0][1].toBool(), !before);
    // Reuses the index found in the first items() list to read a fresh one, so this relies on
    // items() keeping the same order between calls.
    EXPECT_EQ(actions.items()[size_t(item - items.begin())].showInToolbar, !before);
    // Restores the original value so the flipped setting does not carry into later tests.
    copy->setShowInToolbar(before);
}

TEST(ExportToolbarActionsTest, TheShareButtonOpensTheShareMenuUnderIt)
{
    const test::SettingsGuard settings{test::toolbarActionKeys()};
    ExportActionsController controller;
    ExportToolbarActions actions(controller);
    QWidget window;
    window.setGeometry(100, 100, 200, 80);
    auto* button = new QWidget(&window);
    // The button sits at (20, 10) with height 30 inside the window, so the menu is expected at the
    // button's bottom-left corner, its local (0, 30) mapped to global coordinates.
    button->setGeometry(20, 10, 40, 30);
    window.show();
    actions.popUpShareMenu(button);
    // The popped-up menu is the controller's share menu, so it is read back from the controller
    // rather than from the toolbar actions.
    QMenu* menu = controller.shareButtonShareMenu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), button->mapToGlobal(QPoint(0, button->height())));
    menu->hide();
}
