// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/notifications/FreedesktopNotificationService.h"

#include "platform/base/core/Log.h"
#include "platform/services/desktop/ApplicationId.h"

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

// Whether the server reads markup in the body; asked for each notification, since the server
// may be replaced while the program runs.
bool serverReadsBodyMarkup()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                             QStringLiteral("GetCapabilities"));
    const QDBusReply<QStringList> reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kTimeoutMs);
    // A server that does not say might read markup: escaping then costs nothing worse than a
    // visible "&amp;".
    return !reply.isValid() || reply.value().contains(QStringLiteral("body-markup"));
}

// The body as plain text for a server that reads markup: file names and links come from the user
// and from services, and some servers render <a> and <img>.
QString escapeMarkup(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

FreedesktopNotificationService::FreedesktopNotificationService(QObject* parent) : QObject(parent)
{
    QDBusConnection::sessionBus().connect(kService, kPath, kInterface,
                                          QStringLiteral("ActionInvoked"), this,
                                          SLOT(actionInvoked(uint, QString)));
}

quint32 FreedesktopNotificationService::show(const UserNotification& notification)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Our notifications make no sound.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kApplicationId},
                            {QStringLiteral("suppress-sound"), true}};
    const QString body = serverReadsBodyMarkup() ? escapeMarkup(notification.informativeText)
                                                 : notification.informativeText;
    call << kApplicationName << uint(0) << kApplicationId << notification.title << body
         << QStringList{kDefaultAction, QStringLiteral("Open")} << hints << -1;
    const QDBusReply<uint> reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kTimeoutMs);
    if (!reply.isValid()) {
        Log::warning(
            QStringLiteral("notifications"),
            QStringLiteral("could not show a notification: %1").arg(reply.error().message()));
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
    if (action == kDefaultAction && m_handler)
        m_handler(id);
}

} // namespace scrivlet
