// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/archive/KeyedEncodable.h"
#include "platform/keyboard/KeyboardLayout.h"

#include <QByteArray>
#include <QKeySequence>
#include <QString>

#include <optional>

namespace scrivlet {

class UserDefaults;

// A keyboard shortcut as the settings keep it: a keyed archive of one record with the integer
// fields "KeyCode" (a key position, see KeyPositions; -1 for none) and "ModifierFlags" (the bits
// of ModifierFlags). Stored records keep those numbers whatever the keyboard; they become
// keycodes, Qt keys and key sequences only where they meet the desktop.
//
// Settings files may have been written by another program, which names the record's class as it
// likes, so reading accepts any class name and checks the two numbers instead.
class Shortcut final : public KeyedEncodable {
public:
    static inline const QString kClassName = QStringLiteral("ScrivletShortcut");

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

    // The stored form; nullopt only if the archiver fails.
    std::optional<QByteArray> data() const;
    // The record in `data`, or nullopt (with the reason in `error`) when it cannot be read.
    static std::optional<Shortcut> fromData(const QByteArray& data, QString* error = nullptr);
    // The record stored under `key`: nullopt when there is none, or when it cannot be read (which
    // is logged and counts as none).
    static std::optional<Shortcut> stored(const UserDefaults& defaults, const QString& key);

    ArchiveClass archiveClass() const override;
    void encode(KeyedArchiver& archiver) const override;

    bool operator==(const Shortcut& other) const
    {
        return m_keyCode == other.m_keyCode && m_modifierFlags == other.m_modifierFlags;
    }

private:
    int m_keyCode = -1;
    quint32 m_modifierFlags = 0;
};

} // namespace scrivlet
