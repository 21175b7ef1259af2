// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/notifications/UserNotification.h"

#include <functional>

namespace scrivlet {

// The desktop's notification server.
class NotificationService {
public:
    using Activated = std::function<void(quint32 id)>;

    virtual ~NotificationService() = default;

    // Shows `notification` with a default action (a click on it); answers the server's id for
    // it, 0 when it could not be shown.
    virtual quint32 show(const UserNotification& notification) = 0;
    // Called on the main thread when the user clicks the notification with `id`.
    virtual void setActivationHandler(Activated handler) = 0;
};

} // namespace scrivlet
