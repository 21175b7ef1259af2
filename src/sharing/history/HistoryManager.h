// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Observable.h"
#include "sharing/history/HistoryItem.h"

#include <vector>

namespace scrivlet {

class UserDefaults;

// The newest finished uploads, newest first, at most five, kept in the setting "recentUploads"
// as a keyed archive. Observers of "recentUploads" hear of every change before it is stored, so
// the menus follow even when storing fails.
//
// The stored list is outside input (a user-writable file): it is read with a class allow-list
// and bounded counts and lengths. A list that cannot be read is logged and treated as empty; the
// next upload overwrites it. Records without a link or a file name, or with one longer than a
// record may hold, are skipped; the same rule keeps such a record from being added.
//
// Main thread only.
class HistoryManager : public Observable {
public:
    static inline const QString recentUploadsKey = QStringLiteral("recentUploads");
    static constexpr size_t kMaxItems = 5;
    // Entries read from a stored list at most; the rest are ignored unread.
    static constexpr qsizetype kMaxStoredItems = 64;

    // Reads the stored list from `defaults`.
    explicit HistoryManager(UserDefaults& defaults);

    // The program's list, on the program's settings, made on first use.
    static HistoryManager& sharedManager();

    const std::vector<HistoryItem>& recentUploads() const { return m_items; }

    // Puts `item` first and keeps the newest five; an item that is not storable is logged and
    // left out.
    void addItem(const HistoryItem& item);
    // Empties the list; the stored setting holds an empty list afterwards.
    void clearHistory();

    // "recentUploads": the number of records (observers read the list itself).
    Value value(const QString& key) const override;

    // The items an archive holds; empty when it cannot be read.
    static std::vector<HistoryItem> decodeList(const QByteArray& archive, QString* error = nullptr);
    static std::optional<QByteArray> encodeList(const std::vector<HistoryItem>& items);

private:
    void replace(std::vector<HistoryItem> items);

    UserDefaults& m_defaults;
    std::vector<HistoryItem> m_items;
};

} // namespace scrivlet
