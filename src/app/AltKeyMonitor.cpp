// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AltKeyMonitor.h"

#include <QKeyEvent>
#include <QWindow>

namespace scrivlet {

AltKeyMonitor::AltKeyMonitor(std::function<void(bool held)> changed, QObject* parent)
    : QObject(parent), m_changed(std::move(changed))
{
}

bool AltKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationStateChange &&
        static_cast<QApplicationStateChangeEvent*>(event)->applicationState() ==
            Qt::ApplicationActive) {
        AltKey::resync();
        return false;
    }
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::KeyRelease)
        return false;
    // A key event reaches its window first and then each widget on its way; count it once.
    if (!qobject_cast<QWindow*>(watched))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat())
        return false;
    if (!AltKey::setKeyHeld(key->nativeScanCode(), press))
        return false;
    if (m_changed)
        m_changed(AltKey::isHeld());
    return false;
}

} // namespace scrivlet
