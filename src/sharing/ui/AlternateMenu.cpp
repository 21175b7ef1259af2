// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/AlternateMenu.h"

#include "platform/services/input/Modifiers.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

namespace scrivlet {

namespace {

constexpr const char* kAlternate = "scrivletAlternate";
constexpr const char* kHidden = "scrivletHidden";

// An alternate counts only while its flag is on and its owner has not hidden it. A hidden
// alternate therefore leaves the item before it showing whatever Shift does.
bool isActiveAlternate(const QAction* action)
{
    return action && AlternateMenu::isAlternate(action) && !AlternateMenu::isHidden(action);
}

} // namespace

// The watcher is the menu's child, so it goes when the menu goes. On opening it shows items for
// the Shift state at that moment. On closing it shows both items again, so their shortcuts keep
// firing.
AlternateMenu::AlternateMenu(QMenu* menu) : QObject(menu), m_menu(menu)
{
    menu->installEventFilter(this);
    connect(menu, &QMenu::aboutToShow, this,
            [this] { showForShift(m_menu, Modifiers::isShiftDown()); });
    connect(menu, &QMenu::aboutToHide, this, [this] { showAll(m_menu); });
}

AlternateMenu* AlternateMenu::attach(QMenu* menu)
{
    return new AlternateMenu(menu);
}

void AlternateMenu::setAlternate(QAction* action, bool alternate)
{
    action->setProperty(kAlternate, alternate);
}

bool AlternateMenu::isAlternate(const QAction* action)
{
    return action->property(kAlternate).toBool();
}

void AlternateMenu::setHidden(QAction* action, bool hidden)
{
    action->setProperty(kHidden, hidden);
}

bool AlternateMenu::isHidden(const QAction* action)
{
    return action->property(kHidden).toBool();
}

void AlternateMenu::showForShift(QMenu* menu, bool shiftDown)
{
    const QList<QAction*> actions = menu->actions();
    // Each item looks at the one after it. For [Email, Email Link (alternate)] with Shift up,
    // Email sees an active alternate next and stays visible while Email Link is hidden; Shift down
    // swaps them. An item with no active alternate after it keeps its plain visibility.
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        bool visible = !isHidden(action);
        if (visible && isActiveAlternate(action))
            visible = shiftDown;
        else if (visible && i + 1 < actions.size() && isActiveAlternate(actions[i + 1]))
            visible = !shiftDown;
        action->setVisible(visible);
    }
}

void AlternateMenu::showAll(QMenu* menu)
{
    for (QAction* action : menu->actions())
        action->setVisible(!isHidden(action));
}

// This is used after flags change from outside the open/close signals. An open menu follows Shift,
// and a closed one shows everything not hidden.
void AlternateMenu::refresh(QMenu* menu)
{
    if (menu->isVisible())
        showForShift(menu, Modifiers::isShiftDown());
    else
        showAll(menu);
}

bool AlternateMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // By the event's kind: the modifier state Qt reports with a modifier key's own event
        // differs between platforms.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift)
            showForShift(m_menu, event->type() == QEvent::KeyPress);
    }
    // The event is passed on rather than eaten, so the menu still handles Shift and every other
    // key itself.
    return QObject::eventFilter(watched, event);
}

} // namespace scrivlet
