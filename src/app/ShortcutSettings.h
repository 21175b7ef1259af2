// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QString>

#include <array>

namespace scrivlet {

class KeyboardLayout;
class UserDefaults;

// The five shortcut settings of the capture commands and Bring to Front: which command each one
// sends and its default (Shift-Command with the keys 5, 6, 7, 8 and 0).
struct ShortcutSetting {
    QString defaultsKey;
    QString action;
    QString title;
    int defaultKeyCode;
};

class ShortcutSettings {
public:
    // In the order the status menu lists them; the last one, Bring to Front, is not system-wide.
    static const std::array<ShortcutSetting, 5>& all();
    // The four that are bound system-wide, in binding order: crosshair, window, video, clipboard.
    static std::array<ShortcutSetting, 4> systemWide();
    // Registers the defaults of all five.
    static void registerDefaults(UserDefaults& defaults);
    // What a menu item shows for the shortcut stored under `defaultsKey`: empty without one, or
    // when it cannot be read.
    static QKeySequence keySequence(const UserDefaults& defaults, const QString& defaultsKey,
                                    const KeyboardLayout& layout);
};

} // namespace scrivlet
