// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/notifications/UserNotificationCenter.h"

#include "platform/services/desktop/X11InputFocus.h"
#include "platform/services/notifications/FreedesktopNotificationService.h"

#include <QGuiApplication>

namespace scrivlet {

UserNotificationCenter::UserNotificationCenter(NotificationService* service)
    : m_isActive([] {
          // The server's focus first: the application's state follows it a moment late, and an
          // upload that ends in that moment would go unannounced.
          if (const std::optional<bool> focused = X11InputFocus::isInThisProgram())
              return *focused;
          return QGuiApplication::applicationState() == Qt::ApplicationActive;
      })
{
    setService(service);
}

UserNotificationCenter& UserNotificationCenter::shared()
{
    static UserNotificationCenter center;
    return center;
}

void UserNotificationCenter::setService(NotificationService* service)
{
    m_service = service;
    this->service().setActivationHandler([this](quint32 id) { activated(id); });
}

NotificationService& UserNotificationCenter::service()
{
    if (m_service)
        return *m_service;
    // Never destroyed: a bus object must not outlive the application object in its destructor.
    static auto* desktop = new FreedesktopNotificationService;
    return *desktop;
}

void UserNotificationCenter::deliver(const UserNotification& notification)
{
    if (m_isActive() && !(m_delegate && m_delegate->shouldPresent(notification)))
        return;
    const quint32 id = service().show(notification);
    if (id == 0)
        return;
    m_shown.insert(id, notification);
    m_order.removeAll(id);
    m_order.append(id);
    while (m_order.size() > kRemembered)
        m_shown.remove(m_order.takeFirst());
}

void UserNotificationCenter::activated(quint32 id)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd() || !m_delegate)
        return;
    const UserNotification notification = *it;
    m_delegate->didActivate(notification);
}

} // namespace scrivlet
