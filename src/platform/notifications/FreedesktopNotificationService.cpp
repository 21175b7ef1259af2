// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notifications/FreedesktopNotificationService.h"

#include "platform/core/Log.h"
#include "platform/desktop/ApplicationId.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace scrivlet {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
constexpr int kTimeoutMs = 5000;

} // namespace

FreedesktopNotificationService::FreedesktopNotificationService(QObject* parent) : QObject(parent)
{
    // The subscription covers ActionInvoked for every notification on the bus; only the action key
    // is filtered, and the id is passed on as it is.
    QDBusConnection::sessionBus().connect(kService, kPath, kInterface,
                                          QStringLiteral("ActionInvoked"), this,
                                          SLOT(actionInvoked(uint, QString)));
}

quint32 FreedesktopNotificationService::show(const UserNotification& notification)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kApplicationId}};
    // The arguments follow Notify's order: app name, replaces id 0 (a new notification), icon (the
    // application id), summary, body, actions as key/label pairs, hints, and an expiry of -1 (the
    // server's default).
    call << kApplicationName << uint(0) << kApplicationId << notification.title
         << notification.informativeText << QStringList{kDefaultAction, QStringLiteral("Open")}
         << hints << -1;
    // This call blocks the caller for up to kTimeoutMs while waiting for the notification server.
    const QDBusReply<uint> reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kTimeoutMs);
    if (!reply.isValid()) {
        Log::warning(
            QStringLiteral("notifications"),
            QStringLiteral("could not show a notification: %1").arg(reply.error().message()));
        // 0 tells the caller that no notification was shown.
        return 0;
    }
    return reply.value();
}

void FreedesktopNotificationService::setActivationHandler(Activated handler)
{
    m_handler = std::move(handler);
}

void FreedesktopNotificationService::actionInvoked(uint id, const QString& action)
{
    // Only a click on the notification itself is forwarded. userInfo never crosses D-Bus, so the
    // handler must map the id back to the notification.
    if (action == kDefaultAction && m_handler)
        m_handler(id);
}

} // namespace scrivlet
