// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

namespace scrivlet {

// The modifier bits stored shortcuts carry, those of the classic desktop, and their meaning here:
// Command is Ctrl, Option is Alt, Control is Meta (the Super key) and Shift is Shift.
class ModifierFlags {
public:
    static constexpr quint32 kShift = 0x20000;
    static constexpr quint32 kControl = 0x40000;
    static constexpr quint32 kOption = 0x80000;
    static constexpr quint32 kCommand = 0x100000;
    // Every other bit of a stored value is ignored.
    static constexpr quint32 kMask = kShift | kControl | kOption | kCommand;

    static Qt::KeyboardModifiers toQt(quint32 flags);
    // Keypad and group-switch state have no stored form and are dropped.
    static quint32 fromQt(Qt::KeyboardModifiers modifiers);
};

} // namespace scrivlet
