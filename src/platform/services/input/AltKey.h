// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace scrivlet {

// The one answer to "is an Alt key held?" for the drag-out gesture. Both Alt keys count, told
// apart by their X key codes (64 left, 108 right; Wayland reports the same numbers), since many
// layouts turn the right Alt into AltGr, which never sets Qt's Alt modifier.
//
// The program's key monitor keeps it from the key events. Key events do not always arrive: a drag
// and drop runs a loop of its own that swallows them, and a release in another program's window
// goes to that program. So whoever knows the events may have been missed calls resync(), which
// asks the window system for the keys held now (the X server's key map; elsewhere, and in
// headless runs, Qt's Alt modifier as Modifiers reports it).
//
// Main thread only.
class AltKey {
public:
    static constexpr quint32 kLeftAltScanCode = 64;
    static constexpr quint32 kRightAltScanCode = 108;

    static bool isHeld() { return heldKeys() != 0; }
    // Records a press or release of the key with X key code `scanCode`; other keys are ignored.
    // Returns whether `scanCode` is one of the Alt keys.
    static bool setKeyHeld(quint32 scanCode, bool held);
    // Reads both keys' state from the window system again.
    static void resync();

private:
    static unsigned& heldKeys();
};

} // namespace scrivlet
