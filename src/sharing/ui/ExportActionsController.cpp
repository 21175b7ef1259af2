// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/ExportActionsController.h"

#include "sharing/ui/AlternateMenu.h"

#include <QMenu>

#include <cmath>

namespace scrivlet {

// Makes one action for each type, in the order exportActionTypes gives. m_actions therefore holds
// eight actions, and every menu built later lists them in that order.
ExportActionsController::ExportActionsController()
{
    for (ExportActionType type : exportActionTypes())
        m_actions.push_back(std::make_unique<ExportAction>(type));
}

ExportActionsController::~ExportActionsController() = default;

ExportActionsController& ExportActionsController::sharedController()
{
    // Never destroyed: its menus and actions must not outlive the application object, and the
    // process ends without a tidy-up of either.
    static auto* controller = new ExportActionsController();
    return *controller;
}

const std::vector<ExportActionType>& ExportActionsController::exportActionTypes()
{
    using T = ExportActionType;
    // This is a function-local static, built on the first call and kept for the whole run, so the
    // returned reference never dangles.
    static const std::vector<ExportActionType> types = {T::Upload, T::Email, T::Copy, T::Message,
                                                        T::Tweet,  T::Post,  T::Save, T::Drag};
    return types;
}

ExportAction* ExportActionsController::exportAction(ExportActionType type) const
{
    // A linear search over the eight actions; nullptr comes back only for a type that no action
    // was made for.
    for (const auto& action : m_actions) {
        if (action->exportActionType() == type)
            return action.get();
    }
    return nullptr;
}

std::unique_ptr<QMenu> ExportActionsController::makeMenu(double minimumWidth, bool menuFont) const
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("Share"));
    // Rounded up, so a fractional width is never cut short: 130.4 becomes 131, and 155.0 stays
    // 155.
    menu->setMinimumWidth(int(std::ceil(minimumWidth)));
    // Only the pop-up menus ask for the font. With no font set, the menu keeps Qt's default face.
    if (menuFont && m_popUpMenuFont)
        menu->setFont(*m_popUpMenuFont);
    AlternateMenu::attach(menu.get());
    return menu;
}

QMenu* ExportActionsController::menu(std::unique_ptr<QMenu>& slot, double minimumWidth,
                                     bool menuFont, void (ExportAction::*add)(QMenu*) const)
{
    // Built only while the slot is empty. Later calls return the kept menu as it is, so a menu
    // handed in through a setter gets no actions added here.
    if (!slot) {
        slot = makeMenu(minimumWidth, menuFont);
        for (const auto& action : m_actions)
            (action.get()->*add)(slot.get());
    }
    return slot.get();
}

void ExportActionsController::setPopUpMenuFont(const std::optional<QFont>& font)
{
    m_popUpMenuFont = font;
    // Only pop-up menus that are already built get the new face, and the main menu never does. A
    // cleared font affects only menus built later, and built menus keep the face they have.
    for (QMenu* menu : {m_shareButtonMenu.get(), m_contextualMenu.get()}) {
        if (menu && font)
            menu->setFont(*font);
    }
}

QMenu* ExportActionsController::mainMenuShareMenu()
{
    return menu(m_mainMenu, kMainMenuMinimumWidth, false, &ExportAction::addToMainMenu);
}

QMenu* ExportActionsController::shareButtonShareMenu()
{
    return menu(m_shareButtonMenu, kPopUpMenuMinimumWidth, true,
                &ExportAction::addToShareButtonMenu);
}

QMenu* ExportActionsController::contextualShareMenu()
{
    return menu(m_contextualMenu, kPopUpMenuMinimumWidth, true, &ExportAction::addToContextualMenu);
}

} // namespace scrivlet
