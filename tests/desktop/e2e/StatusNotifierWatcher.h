// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DBusMenu.h"

#include "SessionBusService.h"

#include <QDBusContext>
#include <QObject>
#include <QStringList>

namespace scrivlet::e2e {

// A StatusNotifierItem desktop tray on the session bus, as KDE's or GNOME's panel with its tray
// extension provides: the watcher (org.kde.StatusNotifierWatcher) that items register with, and
// a host registered with it, so programs see that their items are shown and use this form of
// the tray rather than XEmbed. A program decides which form when it starts, so the watcher must
// be there first.
//
// The journey reads a registered item the way a panel does: its properties, and its menu
// through DBusMenu.
class StatusNotifierWatcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
public:
    StatusNotifierWatcher();

    // Takes the watcher's name and object; false when another watcher holds them.
    bool start();

    // The items registered so far, each as "<bus name>/<object path>".
    const QStringList& items() const { return m_items; }
    // The first item registered by a program whose bus connection belongs to `pid`, or empty.
    QString itemOf(qint64 pid) const;
    // A property of the item (interface org.kde.StatusNotifierItem).
    static QVariant property(const QString& item, const QString& name);
    // The item's menu.
    static DBusMenu menuOf(const QString& item);

    QStringList RegisteredStatusNotifierItems() const { return m_items; }
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
    SessionBusService m_published;
};

} // namespace scrivlet::e2e
