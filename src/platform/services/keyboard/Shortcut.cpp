// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/keyboard/Shortcut.h"

#include "platform/services/keyboard/ModifierFlags.h"

namespace scrivlet {

// Every negative code folds to -1, so that operator== sees a single "no key" value. Example: (-5,
// 0x120001) stores -1 and 0x120000.
Shortcut::Shortcut(int keyCode, quint32 modifierFlags)
    : m_keyCode(keyCode < 0 ? -1 : keyCode), m_modifierFlags(modifierFlags & ModifierFlags::kMask)
{
}

Qt::KeyboardModifiers Shortcut::modifiers() const
{
    return ModifierFlags::toQt(m_modifierFlags);
}

QKeySequence Shortcut::keySequence(const KeyboardLayout& layout) const
{
    if (!hasKey())
        return {};
    // The layout, not the stored number, decides the key shown: position 23 shows as Key_5 under a
    // keymap whose AE05 key types "5".
    const auto key = layout.qtKey(m_keyCode);
    if (!key)
        return {};
    return QKeySequence(QKeyCombination(modifiers(), *key));
}

} // namespace scrivlet
