// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Observable.h"
#include "platform/services/keyboard/Shortcut.h"

#include <QString>

#include <functional>
#include <optional>

namespace scrivlet {

// Where HotKeyCenter finds the shortcut bound under a name, and hears that it changed. The
// settings are one such place (SettingsShortcutSource); keeping them behind this interface leaves
// the desktop's key grabs free of how and where shortcuts are stored.
class ShortcutSource {
public:
    virtual ~ShortcutSource() = default;

    // The shortcut named `key`: nullopt when there is none or it cannot be read.
    virtual std::optional<Shortcut> shortcut(const QString& key) const = 0;
    // Runs `changed` after every change of the shortcut named `key`, for as long as the
    // observation lives.
    [[nodiscard]] virtual Observation observe(const QString& key,
                                              std::function<void()> changed) = 0;
};

} // namespace scrivlet
