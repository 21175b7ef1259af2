// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>

#include <memory>
#include <optional>

struct xkb_context;
struct xkb_keymap;
struct xcb_connection_t;

namespace scrivlet {

// The keyboard's keymap, read through xkbcommon: which keycode sits at a stored key position and
// what that key types in the first layout without modifiers. The keycodes are those of the keymap
// it was read from, which for the X server's own keymap are X keycodes.
class KeyboardLayout {
public:
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // A keymap compiled from XKB rule names; empty names take the XKB_DEFAULT_* environment or
    // the built-in defaults. nullptr when the names do not compile.
    static std::unique_ptr<KeyboardLayout> fromNames(const QString& layout = {},
                                                     const QString& variant = {});
    // The X server's keymap for its core keyboard; nullptr without the XKB extension.
    static std::unique_ptr<KeyboardLayout> fromX11(xcb_connection_t* connection);

    // The keymap of the desktop the program runs on: the X server's under X11, the default rule
    // names elsewhere. Read once.
    static const KeyboardLayout& current();
    // Replaces what current() answers until called again with nullptr.
    static void setCurrentForTesting(std::unique_ptr<KeyboardLayout> layout);

    // The keycode at a stored key position, or nullopt when this keymap has no such key.
    std::optional<quint32> keycode(int keyCode) const;
    // The stored key position of a keycode, or nullopt.
    std::optional<int> keyCode(quint32 keycode) const;
    // The keysym the key types at the first level of the first layout, or nullopt.
    std::optional<quint32> keysym(int keyCode) const;
    // The Qt key of the key at a position: what a menu shows for it.
    std::optional<Qt::Key> qtKey(int keyCode) const;
    // The XKB name of a keysym ("5", "a", "F1", "Escape").
    static QString keysymName(quint32 keysym);
    // The Qt key of a keysym: letters in upper case, as Qt names them.
    static std::optional<Qt::Key> qtKeyForKeysym(quint32 keysym);

    xkb_keymap* keymap() const { return m_keymap; }

private:
    KeyboardLayout(xkb_context* context, xkb_keymap* keymap);

    xkb_context* m_context;
    xkb_keymap* m_keymap;
};

} // namespace scrivlet
