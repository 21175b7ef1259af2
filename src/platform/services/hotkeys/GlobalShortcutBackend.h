// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/keyboard/Shortcut.h"

#include <QString>

#include <functional>
#include <memory>

namespace scrivlet {

// What the desktop offers for system-wide shortcuts: keys that reach the program while another
// one is active. Each shortcut is registered under an id of the caller's choosing; a press of it
// calls the activation handler with that id, on the main thread and outside the desktop's own
// event handling.
class GlobalShortcutBackend {
public:
    using Handler = std::function<void(const QString& id)>;

    virtual ~GlobalShortcutBackend() = default;

    // Registers `shortcut` under `id`, replacing what `id` had; `description` says what it does
    // where the desktop lists the program's shortcuts. Answers whether the desktop took it; a
    // refused shortcut leaves `id` without one.
    virtual bool registerShortcut(const QString& id, const QString& description,
                                  const Shortcut& shortcut) = 0;
    // Removes whatever `id` has; nothing happens for an unknown id.
    virtual void unregisterShortcut(const QString& id) = 0;

    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // The backend of the desktop the program runs on: key grabs under X11, the global-shortcuts
    // portal on Wayland where the desktop offers it, else nullptr (the desktop's own shortcut
    // settings can run the program's command-line actions instead).
    static std::unique_ptr<GlobalShortcutBackend> forDesktop();

protected:
    void activate(const QString& id) const
    {
        if (m_handler)
            m_handler(id);
    }

private:
    Handler m_handler;
};

} // namespace scrivlet
