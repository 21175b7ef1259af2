// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sharing/ExportToolbarActions.h"

#include "sharing/ui/ExportAction.h"
#include "sharing/ui/ExportActionsController.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QWidget>

namespace scrivlet {

ExportToolbarActions::ExportToolbarActions(ExportActionsController& controller)
    : m_controller(controller)
{
    // An action's toolbar item's object name serves as its identifier. Changes to an action's
    // showInToolbar flag are passed on with that identifier.
    for (const auto& action : m_controller.exportActions()) {
        const QString identifier = action->toolbarItem()->objectName();
        connect(action.get(), &ExportAction::showInToolbarChanged, this,
                [this, identifier](bool shown) { emit showInToolbarChanged(identifier, shown); });
    }
}

std::vector<ToolbarExportActions::Item> ExportToolbarActions::items() const
{
    // Built anew on each call, in the controller's order: identifier, toolbar QAction and the
    // current shown flag for each action.
    std::vector<Item> items;
    for (const auto& action : m_controller.exportActions()) {
        QAction* item = action->toolbarItem();
        items.push_back({item->objectName(), item, action->showInToolbar()});
    }
    return items;
}

void ExportToolbarActions::popUpShareMenu(QWidget* anchor)
{
    QMenu* menu = m_controller.shareButtonShareMenu();
    // Without a share menu there is nothing to show.
    if (!menu)
        return;
    // Under the button, as a pop-up button's menu opens.
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
    menu->popup(at);
}

} // namespace scrivlet
