// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/notifications/NotificationService.h"
#include "platform/services/notifications/UserNotification.h"

#include <QMap>

#include <functional>

namespace scrivlet {

// Decides about and answers the program's notifications.
class UserNotificationDelegate {
public:
    virtual ~UserNotificationDelegate() = default;
    // Whether to show `notification` although the program is the active one.
    virtual bool shouldPresent(const UserNotification& notification) = 0;
    // The user clicked `notification`.
    virtual void didActivate(const UserNotification& notification) = 0;
};

// The program's notifications. While Scrivlet is the active application a notification is shown
// only when the delegate asks for it (the user is looking at the result already); otherwise it
// always is. A click comes back to the delegate with the notification it was.
class UserNotificationCenter {
public:
    // Notifications kept for their clicks; older ones are forgotten.
    static constexpr int kRemembered = 64;

    explicit UserNotificationCenter(NotificationService* service = nullptr);

    static UserNotificationCenter& shared();

    // The delegate (not owned); nullptr removes it.
    void setDelegate(UserNotificationDelegate* delegate) { m_delegate = delegate; }
    UserNotificationDelegate* delegate() const { return m_delegate; }
    // Replaces the server (not owned), for tests; nullptr goes back to the desktop's.
    void setService(NotificationService* service);
    // Replaces the question "is Scrivlet the active application?", for tests.
    void setIsActive(std::function<bool()> isActive) { m_isActive = std::move(isActive); }

    // Shows `notification` unless the rule above holds it back.
    void deliver(const UserNotification& notification);

private:
    NotificationService& service();
    void activated(quint32 id);

    NotificationService* m_service = nullptr;
    UserNotificationDelegate* m_delegate = nullptr;
    std::function<bool()> m_isActive;
    QMap<quint32, UserNotification> m_shown;
    QList<quint32> m_order;
};

} // namespace scrivlet
