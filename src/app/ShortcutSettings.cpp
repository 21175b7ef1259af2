// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShortcutSettings.h"

#include "app/AppConstants.h"
#include "platform/framework/settings/StoredShortcut.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/keyboard/ModifierFlags.h"
#include "platform/services/keyboard/Shortcut.h"

namespace scrivlet {

// Built once. Positions matter: `systemWide` picks entries by index, and the main menu takes
// indices 0–3 as crosshair, window, clipboard and video, so reordering changes what those bind.
const std::array<ShortcutSetting, 5>& ShortcutSettings::all()
{
    static const std::array<ShortcutSetting, 5> settings{{
        {app::keys::crosshairSnapshotShortcut, app::actions::crosshairSnapshot,
         QStringLiteral("Crosshair Snapshot"), 23},
        {app::keys::windowSnapshotShortcut, app::actions::windowSnapshot,
         QStringLiteral("Window Snapshot"), 22},
        {app::keys::imageFromClipboardShortcut, app::actions::imageFromClipboard,
         QStringLiteral("Image from Clipboard"), 26},
        {app::keys::crosshairVideoShortcut, app::actions::recordScreen,
         QStringLiteral("Record Screen"), 28},
        {app::keys::bringToFrontShortcut, app::actions::bringToFront,
         QStringLiteral("Bring to Front"), 29},
    }};
    return settings;
}

std::array<ShortcutSetting, 4> ShortcutSettings::systemWide()
{
    const auto& s = all();
    // Swaps indices 2 and 3, so clipboard is bound after video. Index 4, Bring to Front, is left
    // out.
    return {s[0], s[1], s[3], s[2]};
}

void ShortcutSettings::registerDefaults(UserDefaults& defaults)
{
    // All five defaults are collected in one map and registered with a single call.
    Value::Map registered;
    for (const ShortcutSetting& setting : all()) {
        // Each default is the setting's `defaultKeyCode` with Shift and Command. It is stored in
        // `StoredShortcut`'s data form under the setting's key.
        const Shortcut shortcut(setting.defaultKeyCode,
                                ModifierFlags::kShift | ModifierFlags::kCommand);
        registered[setting.defaultsKey] = *StoredShortcut::data(shortcut);
    }
    defaults.registerDefaults(registered);
}

QKeySequence ShortcutSettings::keySequence(const UserDefaults& defaults, const QString& defaultsKey,
                                           const KeyboardLayout& layout)
{
    // When nothing can be read, the result is an empty `QKeySequence`. A menu item given it shows
    // no shortcut. A readable one is turned into keys for the given keyboard layout.
    const auto shortcut = StoredShortcut::read(defaults, defaultsKey);
    return shortcut ? shortcut->keySequence(layout) : QKeySequence();
}

} // namespace scrivlet
