// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace scrivlet::e2e {

// A stand-in's object published on the session bus at a path, under a well-known name, for as
// long as this lives: both or neither.
class SessionBusService {
public:
    SessionBusService() = default;
    ~SessionBusService() { withdraw(); }
    SessionBusService(const SessionBusService&) = delete;
    SessionBusService& operator=(const SessionBusService&) = delete;

    // Publishes `object` at `path` and takes `name`; false, with nothing published, when the bus
    // refuses either (another one holds them).
    bool publish(QObject* object, const QString& path, const QString& name,
                 QDBusConnection::RegisterOptions options)
    {
        withdraw();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.registerObject(path, object, options))
            return false;
        if (!bus.registerService(name)) {
            bus.unregisterObject(path);
            return false;
        }
        m_path = path;
        m_name = name;
        return true;
    }

    void withdraw()
    {
        if (m_name.isEmpty())
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(m_path);
        bus.unregisterService(m_name);
        m_path.clear();
        m_name.clear();
    }

private:
    QString m_path;
    QString m_name;
};

} // namespace scrivlet::e2e
