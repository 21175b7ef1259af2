// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sharing/ui/ExportAction.h"

#include <QFont>

#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace scrivlet {

// The eight export actions in menu order (Upload, Email, Copy, Message, Tweet, Post, Save,
// Drag) and the three "Share" menus built from them: the main menu's, the editor's share
// button's, and the canvas's contextual menu. Each menu is built on its first read and kept;
// later changes reach it only through the actions' items, so the items others hold stay the
// ones shown.
//
// The application hands the menus and the toolbar actions to the editor window and the main
// menu, and gives the pop-up menus the program's menu font; nothing here knows those.
class ExportActionsController {
public:
    static constexpr double kMainMenuMinimumWidth = 155.0;
    static constexpr double kPopUpMenuMinimumWidth = 130.0;

    ExportActionsController();
    ~ExportActionsController();
    ExportActionsController(const ExportActionsController&) = delete;
    ExportActionsController& operator=(const ExportActionsController&) = delete;

    // The program's controller, made on first use and kept until the process ends.
    static ExportActionsController& sharedController();
    // The eight types in menu order.
    static const std::vector<ExportActionType>& exportActionTypes();

    const std::vector<std::unique_ptr<ExportAction>>& exportActions() const { return m_actions; }
    ExportAction* exportAction(ExportActionType type) const;

    QMenu* mainMenuShareMenu();
    QMenu* shareButtonShareMenu();
    QMenu* contextualShareMenu();
    // Replace the kept menu (the controller owns the one given).
    void setMainMenuShareMenu(std::unique_ptr<QMenu> menu) { m_mainMenu = std::move(menu); }
    void setShareButtonShareMenu(std::unique_ptr<QMenu> menu)
    {
        m_shareButtonMenu = std::move(menu);
    }
    void setContextualShareMenu(std::unique_ptr<QMenu> menu) { m_contextualMenu = std::move(menu); }

    // The face of the share-button and contextual menus, now and when they are built; nothing
    // keeps the system's menu font.
    void setPopUpMenuFont(const std::optional<QFont>& font);

private:
    std::unique_ptr<QMenu> makeMenu(double minimumWidth, bool menuFont) const;
    // The menu kept in `slot`, built on the first call with `add` for each action.
    QMenu* menu(std::unique_ptr<QMenu>& slot, double minimumWidth, bool menuFont,
                void (ExportAction::*add)(QMenu*) const);

    std::vector<std::unique_ptr<ExportAction>> m_actions;
    std::unique_ptr<QMenu> m_mainMenu;
    std::unique_ptr<QMenu> m_shareButtonMenu;
    std::unique_ptr<QMenu> m_contextualMenu;
    std::optional<QFont> m_popUpMenuFont;
};

} // namespace scrivlet
