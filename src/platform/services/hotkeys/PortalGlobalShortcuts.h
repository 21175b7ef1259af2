// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/hotkeys/GlobalShortcutBackend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <map>

namespace scrivlet {

// System-wide shortcuts on Wayland, through the desktop's global-shortcuts portal
// (org.freedesktop.portal.GlobalShortcuts). The program opens one session that lasts as long as
// this object and binds its shortcuts in it; the desktop asks the user to confirm them and may
// give them other keys, so a stored shortcut is only the trigger we prefer. Presses come back as
// the portal's Activated signal.
//
// Bindings are sent together, once per turn of the event loop, after the session has opened.
class PortalGlobalShortcuts final : public QObject, public GlobalShortcutBackend {
    Q_OBJECT
public:
    // Whether the portal on `bus` offers global shortcuts.
    static bool isOffered(const QDBusConnection& bus = QDBusConnection::sessionBus());

    explicit PortalGlobalShortcuts(const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~PortalGlobalShortcuts() override;

    bool registerShortcut(const QString& id, const QString& description,
                          const Shortcut& shortcut) override;
    void unregisterShortcut(const QString& id) override;

    // The portal's form of a shortcut ("CTRL+SHIFT+5"); empty without a key.
    static QString trigger(const Shortcut& shortcut);

    bool hasSession() const { return !m_session.path().isEmpty(); }

private slots:
    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);
    void onResponse(uint response, const QVariantMap& results, const QDBusMessage& message);

private:
    struct Entry {
        QString description;
        QString trigger;
    };

    void createSession();
    void scheduleBind();
    void bindShortcuts();
    // Calls `method` with a request token and runs `done` with the request's results.
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                 std::function<void(uint, const QVariantMap&)> done);

    QDBusConnection m_bus;
    QDBusObjectPath m_session;
    std::map<QString, Entry> m_entries;
    std::map<QString, std::function<void(uint, const QVariantMap&)>> m_pending;
    bool m_bindScheduled = false;
    bool m_bindWanted = false;
    quint64 m_nextToken = 0;
};

} // namespace scrivlet
