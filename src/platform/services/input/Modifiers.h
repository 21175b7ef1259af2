// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

#include <optional>

namespace scrivlet {

// The keyboard's modifier state at the moment of the call, not that of some event: snapping and
// multiple selection follow a Shift pressed or released in the middle of a drag. The Command key
// of the classic desktop maps to Ctrl here.
class Modifiers {
public:
    static Qt::KeyboardModifiers current();
    static bool isShiftDown() { return current().testFlag(Qt::ShiftModifier); }
    static bool isCommandDown() { return current().testFlag(Qt::ControlModifier); }
    static bool isOptionDown() { return current().testFlag(Qt::AltModifier); }

    // True for the keys that only modify others (Shift, Ctrl, Alt, AltGr, Meta, Super, Caps
    // Lock, Num Lock): pressing one alone is not a key press of its own to the program.
    static bool isModifierKey(int key);

    // Headless test runs have no keyboard to hold; they state the held keys here instead.
    static void overrideForTesting(std::optional<Qt::KeyboardModifiers> held);
};

} // namespace scrivlet
