// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

#include <QtGlobal>

namespace scrivlet::e2e {

// Who holds the keyboard, as the X server tells anyone who asks: a program that waits for a
// system-wide shortcut holds a grab of that key on the root window, and a capture overlay holds
// the whole keyboard while it is up. Asking is trying to take the grab and letting it go at once.
class KeyboardGrabs {
public:
    KeyboardGrabs();
    ~KeyboardGrabs();
    KeyboardGrabs(const KeyboardGrabs&) = delete;
    KeyboardGrabs& operator=(const KeyboardGrabs&) = delete;

    // Whether another client holds the key of `keysym` with exactly `modifiers` (X modifier
    // masks: XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_CONTROL, ...).
    bool isKeyTaken(quint32 keysym, quint16 modifiers);
    // Whether another client holds the whole keyboard.
    bool isKeyboardTaken();

private:
    xcb_keycode_t keycodeOf(quint32 keysym);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

} // namespace scrivlet::e2e
