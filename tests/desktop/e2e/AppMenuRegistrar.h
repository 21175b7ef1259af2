// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DBusMenu.h"

#include "SessionBusService.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>

#include <map>
#include <utility>

namespace scrivlet::e2e {

// A global menu's registrar on the session bus (com.canonical.AppMenu.Registrar), as the
// panels of Unity, KDE and some GNOME setups provide: programs that find it when they start
// hand their windows' menu bars to it over D-Bus instead of drawing them in the windows. The
// journey reads and uses a window's menu bar through it, as the panel would.
class AppMenuRegistrar final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.AppMenu.Registrar")
public:
    AppMenuRegistrar() = default;

    // Takes the registrar's name and object; false when another one holds them.
    bool start();
    // The menu bar registered for the X window `window`; invalid when none is.
    DBusMenu menuFor(quint32 window) const;

public Q_SLOTS:
    void RegisterWindow(uint windowId, const QDBusObjectPath& menuObjectPath);
    void UnregisterWindow(uint windowId);
    QString GetMenuForWindow(uint windowId, QDBusObjectPath& menuObjectPath);

private:
    std::map<uint, std::pair<QString, QString>> m_windows;
    SessionBusService m_published;
};

} // namespace scrivlet::e2e
