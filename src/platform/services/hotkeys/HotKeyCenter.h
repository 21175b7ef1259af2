// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Observable.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace scrivlet {

class GlobalShortcutBackend;
class ShortcutSource;

// Binds named shortcuts of a source (the settings, see SettingsShortcutSource) to actions: the
// shortcut is registered with the desktop at once and again whenever the source says it changed,
// so a shortcut recorded in the preferences works the moment it is recorded, and one set to none
// stops working. A name without a shortcut, or one that cannot be read, registers nothing.
//
// Without a backend (a desktop that offers no system-wide shortcuts) bindings are kept but
// nothing is registered. Main thread only.
class HotKeyCenter {
public:
    HotKeyCenter(std::unique_ptr<ShortcutSource> shortcuts,
                 std::unique_ptr<GlobalShortcutBackend> backend);
    ~HotKeyCenter();
    HotKeyCenter(const HotKeyCenter&) = delete;
    HotKeyCenter& operator=(const HotKeyCenter&) = delete;

    // Runs `action` on each press of the shortcut stored under `defaultsKey`, replacing an
    // earlier binding of the same key. `description` names the action where the desktop lists
    // shortcuts.
    void bind(const QString& defaultsKey, const QString& description, std::function<void()> action);
    void unbind(const QString& defaultsKey);

    bool hasBackend() const { return m_backend != nullptr; }
    // Whether the shortcut of `defaultsKey` is registered with the desktop now.
    bool isRegistered(const QString& defaultsKey) const;

private:
    struct Binding {
        QString description;
        std::function<void()> action;
        Observation observation;
        bool registered = false;
    };

    void update(const QString& defaultsKey);
    void activate(const QString& defaultsKey);

    std::unique_ptr<ShortcutSource> m_shortcuts;
    std::unique_ptr<GlobalShortcutBackend> m_backend;
    std::map<QString, Binding> m_bindings;
};

} // namespace scrivlet
