// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusNotifierWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace scrivlet::e2e {

namespace {

const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
// Each property read below blocks for at most this long, 10000 ms, and then gives up with no
// value.
constexpr int kCallMs = 10000;

// "<bus name>/<path>" into its two parts; an item registered by name alone sits at the usual
// path.
std::pair<QString, QString> split(const QString& item)
{
    // For example, ":1.42/org/x/Item" splits at its first slash into ":1.42" and "/org/x/Item".
    // The path keeps its leading slash because mid starts at the slash.
    const qsizetype slash = item.indexOf(u'/');
    if (slash < 0)
        return {item, QStringLiteral("/StatusNotifierItem")};
    return {item.left(slash), item.mid(slash)};
}

} // namespace

StatusNotifierWatcher::StatusNotifierWatcher() = default;

bool StatusNotifierWatcher::start()
{
    // Exports the slots, signals and properties, so RegisterStatusNotifierItem and the three
    // Q_PROPERTYs can be reached over the bus. When another process holds the path or the name,
    // nothing stays published.
    return m_published.publish(this, kPath, kService,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                   QDBusConnection::ExportAllProperties);
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service)
{
    // Items register by bus name or by path; either way the caller's connection holds them.
    const QString sender = calledFromDBus() ? message().service() : QString();
    // A path alone, such as "/Item", gets the caller's unique bus name put in front of it. A bare
    // name gets "/StatusNotifierItem" after it. Anything else with a slash is kept as it is.
    // Outside a bus call the sender is empty, so a path alone stays just a path.
    QString item = service;
    if (service.startsWith(u'/'))
        item = sender + service;
    else if (!service.contains(u'/'))
        item = service + QStringLiteral("/StatusNotifierItem");
    // A repeated registration keeps one entry but still emits the signal. Registration order is
    // kept, which itemOf relies on.
    if (!m_items.contains(item))
        m_items << item;
    Q_EMIT StatusNotifierItemRegistered(item);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString&)
{
    // The host's name is not kept. IsStatusNotifierHostRegistered reports true whether or not this
    // was called.
    Q_EMIT StatusNotifierHostRegistered();
}

QString StatusNotifierWatcher::itemOf(qint64 pid) const
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    for (const QString& item : m_items) {
        // Asks the bus daemon which process owns the item's bus name. Items are tried in
        // registration order, so the first match wins.
        if (qint64(bus->servicePid(split(item).first).value()) == pid)
            return item;
    }
    return {};
}

QVariant StatusNotifierWatcher::property(const QString& item, const QString& name)
{
    const auto [service, path] = split(item);
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kItemInterface << name;
    // The item is read through the standard Properties.Get call. Its reply wraps the value in a
    // QDBusVariant, which is unwrapped below.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kCallMs);
    // An error reply, a timeout or a reply without arguments gives an invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

DBusMenu StatusNotifierWatcher::menuOf(const QString& item)
{
    const QVariant menu = property(item, QStringLiteral("Menu"));
    // A missing Menu property gives an empty object path.
    return DBusMenu(split(item).first, menu.value<QDBusObjectPath>().path());
}

} // namespace scrivlet::e2e
