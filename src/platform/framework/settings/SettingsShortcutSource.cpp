// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/settings/SettingsShortcutSource.h"

#include "platform/framework/settings/StoredShortcut.h"
#include "platform/framework/settings/UserDefaults.h"

namespace scrivlet {

std::optional<Shortcut> SettingsShortcutSource::shortcut(const QString& key) const
{
    // The value is read from the defaults each time; nothing is cached here.
    return StoredShortcut::read(m_defaults, key);
}

Observation SettingsShortcutSource::observe(const QString& key, std::function<void()> changed)
{
    // The Change is dropped, so the observer learns only that the key changed and must call
    // shortcut() to get the new value.
    return m_defaults.observe(key, [changed = std::move(changed)](const Change&) { changed(); });
}

} // namespace scrivlet
