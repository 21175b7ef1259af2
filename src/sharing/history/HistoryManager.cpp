// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/history/HistoryManager.h"

#include "platform/base/core/Log.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedUnarchiver.h"
#include "platform/framework/settings/UserDefaults.h"
#include "sharing/SharingConstants.h"

namespace scrivlet {

HistoryManager::HistoryManager(UserDefaults& defaults) : m_defaults(defaults)
{
    const std::optional<QByteArray> stored = m_defaults.dataValue(recentUploadsKey);
    // With no stored setting the list starts empty and nothing is logged.
    if (!stored)
        return;
    QString error;
    // An unreadable archive comes back as an empty list with `error` filled, so the list starts
    // empty and the next change overwrites the setting.
    m_items = decodeList(*stored, &error);
    if (!error.isEmpty())
        Log::warning(sharing::logCategory,
                     QStringLiteral("The recent uploads could not be read: %1").arg(error));
    // The archive may yield up to kMaxStoredItems records; for example, 64 readable records are
    // cut to the first five, the newest.
    if (m_items.size() > kMaxItems)
        m_items.resize(kMaxItems);
}

HistoryManager& HistoryManager::sharedManager()
{
    static HistoryManager manager(UserDefaults::standard());
    return manager;
}

Value HistoryManager::value(const QString& key) const
{
    // A record count, for example 3 for three uploads, so observers see a different value when the
    // list grows or is cleared.
    if (key == recentUploadsKey)
        return Value(qint64(m_items.size()));
    return Observable::value(key);
}

std::vector<HistoryItem> HistoryManager::decodeList(const QByteArray& archive, QString* error)
{
    KeyedUnarchiver::OpenResult opened = KeyedUnarchiver::open(archive);
    if (!opened.archive) {
        if (error)
            *error = opened.error;
        return {};
    }
    const std::optional<std::vector<KeyedDecoder>> decoders =
        opened.archive->decodeRootObjects({HistoryItem::className}, kMaxStoredItems);
    std::vector<HistoryItem> items;
    if (decoders) {
        for (const KeyedDecoder& decoder : *decoders) {
            // A single bad record is dropped here while the records around it are kept.
            if (std::optional<HistoryItem> item = HistoryItem::decode(decoder))
                items.push_back(std::move(*item));
        }
    }
    // Checked only after the loop, so a failure anywhere in the archive discards every record read
    // so far, good ones included.
    if (opened.archive->failed()) {
        if (error)
            *error = opened.archive->error();
        return {};
    }
    return items;
}

std::optional<QByteArray> HistoryManager::encodeList(const std::vector<HistoryItem>& items)
{
    ArchiveArray array;
    for (const HistoryItem& item : items)
        array.appendObject(item);
    // nullopt when archiving fails; replace logs that and leaves the old setting in place.
    return KeyedArchiver::archiveRoot(array);
}

void HistoryManager::replace(std::vector<HistoryItem> items)
{
    {
        // The scope closes before encoding, so the notification goes out even when the archive
        // cannot be made or stored.
        ChangeScope scope(*this, recentUploadsKey);
        m_items = std::move(items);
    }
    if (std::optional<QByteArray> archive = encodeList(m_items))
        m_defaults.setValue(recentUploadsKey, *archive);
    else
        Log::warning(sharing::logCategory,
                     QStringLiteral("The recent uploads could not be stored."));
}

void HistoryManager::addItem(const HistoryItem& item)
{
    // Stored, it would be skipped when read back.
    if (!item.isStorable()) {
        Log::warning(sharing::logCategory,
                     QStringLiteral("Not adding an upload to the recent uploads: its link or file "
                                    "name is longer than a record may hold."));
        return;
    }
    // Built on a copy and handed to replace, so notifying and storing happen in one place.
    std::vector<HistoryItem> items = m_items;
    items.insert(items.begin(), item);
    // With five records already, the new item goes to index 0, the old ones move to 1 through 5,
    // and index 5, the oldest, is dropped.
    if (items.size() > kMaxItems)
        items.resize(kMaxItems);
    replace(std::move(items));
}

void HistoryManager::clearHistory()
{
    // Stores an empty archive rather than removing the setting, so the next launch reads an empty
    // list.
    replace({});
}

} // namespace scrivlet
