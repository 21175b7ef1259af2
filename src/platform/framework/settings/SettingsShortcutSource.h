// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/hotkeys/ShortcutSource.h"

namespace scrivlet {

class UserDefaults;

// The shortcuts the settings hold, each under its defaults key in its stored form
// (StoredShortcut): what binds a system-wide shortcut to a setting that the preferences record.
class SettingsShortcutSource final : public ShortcutSource {
public:
    explicit SettingsShortcutSource(UserDefaults& defaults) : m_defaults(defaults) {}

    std::optional<Shortcut> shortcut(const QString& key) const override;
    Observation observe(const QString& key, std::function<void()> changed) override;

private:
    UserDefaults& m_defaults;
};

} // namespace scrivlet
