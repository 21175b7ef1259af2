// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/hotkeys/HotKeyCenter.h"

#include "platform/services/hotkeys/GlobalShortcutBackend.h"
#include "platform/services/hotkeys/ShortcutSource.h"

namespace scrivlet {

// The backend may be null. Bindings are still kept and observed, but never registered.
HotKeyCenter::HotKeyCenter(std::unique_ptr<ShortcutSource> shortcuts,
                           std::unique_ptr<GlobalShortcutBackend> backend)
    : m_shortcuts(std::move(shortcuts)), m_backend(std::move(backend))
{
    // The handler captures this, so the destructor clears it before anything else.
    if (m_backend)
        m_backend->setHandler([this](const QString& id) { activate(id); });
}

HotKeyCenter::~HotKeyCenter()
{
    if (!m_backend)
        return;
    // The handler is cleared first so no activation reaches the center while it is being
    // destroyed.
    m_backend->setHandler({});
    for (const auto& [key, binding] : m_bindings) {
        if (binding.registered)
            m_backend->unregisterShortcut(key);
    }
}

void HotKeyCenter::bind(const QString& defaultsKey, const QString& description,
                        std::function<void()> action)
{
    // Binding a key twice replaces the earlier binding: the old registration and observation go
    // first.
    unbind(defaultsKey);
    Binding& binding = m_bindings[defaultsKey];
    binding.description = description;
    binding.action = std::move(action);
    // The key is captured by value, so each change to this key's shortcut re-runs update.
    binding.observation =
        m_shortcuts->observe(defaultsKey, [this, defaultsKey] { update(defaultsKey); });
    // Registers the current shortcut at once rather than waiting for a change.
    update(defaultsKey);
}

void HotKeyCenter::unbind(const QString& defaultsKey)
{
    const auto it = m_bindings.find(defaultsKey);
    if (it == m_bindings.end())
        return;
    if (it->second.registered && m_backend)
        m_backend->unregisterShortcut(defaultsKey);
    m_bindings.erase(it);
}

bool HotKeyCenter::isRegistered(const QString& defaultsKey) const
{
    const auto it = m_bindings.find(defaultsKey);
    return it != m_bindings.end() && it->second.registered;
}

// Always unregisters before registering. A shortcut that is missing or has no key leaves the
// binding unregistered. registered records whether the backend took the shortcut.
void HotKeyCenter::update(const QString& defaultsKey)
{
    const auto it = m_bindings.find(defaultsKey);
    if (it == m_bindings.end() || !m_backend)
        return;
    Binding& binding = it->second;
    if (binding.registered) {
        m_backend->unregisterShortcut(defaultsKey);
        binding.registered = false;
    }
    const auto shortcut = m_shortcuts->shortcut(defaultsKey);
    if (shortcut && shortcut->hasKey())
        binding.registered =
            m_backend->registerShortcut(defaultsKey, binding.description, *shortcut);
}

void HotKeyCenter::activate(const QString& defaultsKey)
{
    const auto it = m_bindings.find(defaultsKey);
    if (it == m_bindings.end() || !it->second.action)
        return;
    // The action may unbind or rebind this very key.
    const auto action = it->second.action;
    action();
}

} // namespace scrivlet
