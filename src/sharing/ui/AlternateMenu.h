// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QAction;
class QMenu;

namespace scrivlet {

// Alternate menu items: an item marked alternate takes the place of the item before it while
// Shift is held ("Email" becomes "Email Link"). Qt menus have no such thing, so this watches one
// menu: when it opens, and when Shift goes down or up while it is open, it shows either the items
// or their alternates.
//
// While the menu is closed both stay visible, because Qt fires no shortcut of a hidden action:
// that way Ctrl+I and Ctrl+Shift+I both work from the keyboard.
//
// An item hidden by its owner (setHidden) stays hidden whatever Shift does; an alternate whose
// alternate flag is off is an ordinary item.
class AlternateMenu : public QObject {
public:
    // Watches `menu`; the watcher is the menu's child.
    static AlternateMenu* attach(QMenu* menu);

    static void setAlternate(QAction* action, bool alternate);
    static bool isAlternate(const QAction* action);
    static void setHidden(QAction* action, bool hidden);
    static bool isHidden(const QAction* action);

    // Shows the items of `menu` as for an open menu with or without Shift held.
    static void showForShift(QMenu* menu, bool shiftDown);
    // Shows every item not hidden by its owner, as for a closed menu.
    static void showAll(QMenu* menu);
    // Applies the current state again after a flag changed.
    static void refresh(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AlternateMenu(QMenu* menu);
    QMenu* m_menu;
};

} // namespace scrivlet
