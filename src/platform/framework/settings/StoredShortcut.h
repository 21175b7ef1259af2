// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/keyboard/Shortcut.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace scrivlet {

class UserDefaults;

// A keyboard shortcut as the settings keep it: a keyed archive of one record with the integer
// fields "KeyCode" (a key position, see KeyPositions; -1 for none) and "ModifierFlags" (the bits
// of ModifierFlags). Stored records keep those numbers whatever the keyboard; they become
// keycodes, Qt keys and key sequences only where they meet the desktop. The stored form is the
// settings' business, so the keyboard code deals in Shortcut values only.
//
// Settings files may have been written by another program, which names the record's class as it
// likes, so reading accepts any class name and checks the two numbers instead.
class StoredShortcut {
public:
    static inline const QString kClassName = QStringLiteral("ScrivletShortcut");

    // The stored form of `shortcut`; nullopt only if the archiver fails.
    static std::optional<QByteArray> data(const Shortcut& shortcut);
    // The record in `data`, or nullopt (with the reason in `error`) when it cannot be read.
    static std::optional<Shortcut> fromData(const QByteArray& data, QString* error = nullptr);
    // The record stored under `key`: nullopt when there is none, or when it cannot be read (which
    // is logged and counts as none).
    static std::optional<Shortcut> read(const UserDefaults& defaults, const QString& key);
};

} // namespace scrivlet
