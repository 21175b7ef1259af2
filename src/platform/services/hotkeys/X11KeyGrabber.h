// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/hotkeys/GlobalShortcutBackend.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <array>
#include <map>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace scrivlet {

class KeyboardLayout;

// System-wide shortcuts under X11: a passive grab of each shortcut's key on the root window, so
// the X server hands its presses to us whichever window has the focus. A grab matches the
// modifier state exactly, and Caps Lock and Num Lock are modifiers to X, so every shortcut is
// grabbed four times: as is, with Lock, with Num Lock and with both. Without those variants the
// shortcuts would stop working whenever Num Lock is on.
//
// The presses arrive through Qt's own X connection as native events and are handed to the
// activation handler on the next turn of the main loop.
class X11KeyGrabber final : public QObject,
                            public GlobalShortcutBackend,
                            public QAbstractNativeEventFilter {
public:
    // Grabs through Qt's X connection on its default screen's root window; nullptr when the
    // program does not run on X11.
    static std::unique_ptr<X11KeyGrabber> create();

    // `layout` must describe the keymap of `connection`'s server and outlive the grabber.
    X11KeyGrabber(xcb_connection_t* connection, quint32 rootWindow, const KeyboardLayout& layout);
    ~X11KeyGrabber() override;

    bool registerShortcut(const QString& id, const QString& description,
                          const Shortcut& shortcut) override;
    void unregisterShortcut(const QString& id) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
        bool operator==(const Grab&) const = default;
    };

    void findModifierMasks();
    std::optional<Grab> grabFor(const Shortcut& shortcut) const;
    bool grab(const Grab& grab);
    void ungrab(const Grab& grab);
    // The variants of `modifiers` with Lock and Num Lock.
    std::array<quint16, 4> variants(quint16 modifiers) const;

    xcb_connection_t* m_connection;
    quint32 m_root;
    const KeyboardLayout& m_layout;
    std::map<QString, Grab> m_grabs;
    // Which of the X modifiers Mod1..Mod5 the Alt, Super and Num Lock keys set on this server.
    quint16 m_altMask;
    quint16 m_superMask;
    quint16 m_numLockMask;
};

} // namespace scrivlet
