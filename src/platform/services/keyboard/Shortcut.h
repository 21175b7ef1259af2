// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/keyboard/KeyboardLayout.h"

#include <QKeySequence>

namespace scrivlet {

// A keyboard shortcut: a key position (see KeyPositions; -1 for none) and the bits of
// ModifierFlags. It keeps those numbers whatever the keyboard; they become keycodes, Qt keys and
// key sequences only where they meet the desktop. The settings store it as StoredShortcut.
class Shortcut final {
public:
    // A shortcut without a key.
    Shortcut() = default;
    // Keeps only the modifier bits of ModifierFlags::kMask; a negative key code means no key.
    Shortcut(int keyCode, quint32 modifierFlags);

    int keyCode() const { return m_keyCode; }
    quint32 modifierFlags() const { return m_modifierFlags; }
    bool hasKey() const { return m_keyCode >= 0; }
    Qt::KeyboardModifiers modifiers() const;

    // What a menu item shows and answers to: the key the position types in `layout`, with the
    // modifiers. Empty without a key, or for a position the layout has no key at.
    QKeySequence keySequence(const KeyboardLayout& layout = KeyboardLayout::current()) const;

    bool operator==(const Shortcut& other) const
    {
        return m_keyCode == other.m_keyCode && m_modifierFlags == other.m_modifierFlags;
    }

private:
    int m_keyCode = -1;
    quint32 m_modifierFlags = 0;
};

} // namespace scrivlet
