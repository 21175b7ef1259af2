// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/notifications/NotificationService.h"

#include <QObject>

namespace scrivlet {

// Notifications through org.freedesktop.Notifications on the session bus: Notify with a
// "default" action and no sound, and the server's ActionInvoked signal for that action as the
// click. The body is plain text: for a server that reads markup in it, "&", "<" and ">" are
// escaped.
class FreedesktopNotificationService final : public QObject, public NotificationService {
    Q_OBJECT
public:
    explicit FreedesktopNotificationService(QObject* parent = nullptr);

    quint32 show(const UserNotification& notification) override;
    void setActivationHandler(Activated handler) override;

private slots:
    void actionInvoked(uint id, const QString& action);

private:
    Activated m_handler;
};

} // namespace scrivlet
