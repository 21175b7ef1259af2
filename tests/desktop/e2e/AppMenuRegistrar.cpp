// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppMenuRegistrar.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace scrivlet::e2e {

namespace {

const QString kService = QStringLiteral("com.canonical.AppMenu.Registrar");
const QString kPath = QStringLiteral("/com/canonical/AppMenu/Registrar");

} // namespace

bool AppMenuRegistrar::start()
{
    // Publishing with ExportAllSlots is what makes the three public slots callable over D-Bus;
    // false comes straight from publish.
    return m_published.publish(this, kPath, kService, QDBusConnection::ExportAllSlots);
}

DBusMenu AppMenuRegistrar::menuFor(quint32 window) const
{
    const auto it = m_windows.find(window);
    // An unknown window gives a DBusMenu built from two empty strings, which is the invalid menu
    // the header promises.
    return it == m_windows.end() ? DBusMenu({}, {}) : DBusMenu(it->second.first, it->second.second);
}

void AppMenuRegistrar::RegisterWindow(uint windowId, const QDBusObjectPath& menuObjectPath)
{
    // The pair is the caller's bus name and the menu's object path. A direct call from C++ stores
    // an empty name. A second registration of one id replaces the first.
    m_windows[windowId] = {calledFromDBus() ? message().service() : QString(),
                           menuObjectPath.path()};
}

void AppMenuRegistrar::UnregisterWindow(uint windowId)
{
    m_windows.erase(windowId);
}

QString AppMenuRegistrar::GetMenuForWindow(uint windowId, QDBusObjectPath& menuObjectPath)
{
    const auto it = m_windows.find(windowId);
    // An unknown id answers an empty name and leaves menuObjectPath as the caller passed it.
    if (it == m_windows.end())
        return {};
    menuObjectPath = QDBusObjectPath(it->second.second);
    return it->second.first;
}

} // namespace scrivlet::e2e
