// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <optional>

namespace scrivlet {

// Stored shortcuts name keys by the classic desktop's virtual key codes, which are positions on an
// ANSI keyboard (23 is the key that types "5" on a US layout, whatever it types elsewhere). XKB
// names the same positions by four-letter key names ("AE05"), which every keymap maps to its own
// keycodes, so a key position goes to a keycode through the keymap in use and back.
class KeyPositions {
public:
    // The XKB key name of the position, or nullopt for a code that names no key we know.
    static std::optional<QByteArray> xkbName(int keyCode);
    // The virtual key code of the XKB key name, or nullopt.
    static std::optional<int> keyCode(const QByteArray& xkbName);
};

} // namespace scrivlet
