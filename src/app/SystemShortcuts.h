// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/hotkeys/HotKeyCenter.h"

#include <memory>

class QObject;

namespace scrivlet {

class GlobalShortcutBackend;
class ResponderChain;
class UserDefaults;

// The capture commands' system-wide shortcuts: each press sends its command through the
// responder chain, with no target, so it reaches the application delegate. A press is not
// validated as a menu item is: Image from Clipboard opens whatever files were copied, even when
// its menu item is disabled because one of them is not a picture. Bring to Front has a setting
// but no system-wide binding (only the status menu shows it).
class SystemShortcuts {
public:
    SystemShortcuts(UserDefaults& defaults, ResponderChain& chain,
                    std::unique_ptr<GlobalShortcutBackend> backend);

    // Binds crosshair, window, video and clipboard, in that order; `sender` is what the commands
    // see as their sender (the application delegate).
    void setupKeyboardShortcuts(QObject* sender);

    HotKeyCenter& hotKeys() { return m_hotKeys; }

private:
    ResponderChain& m_chain;
    HotKeyCenter m_hotKeys;
};

} // namespace scrivlet
