// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/history/HistoryItem.h"

#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedDecoder.h"
#include "platform/formats/plist/PropertyList.h"

#include <limits>

namespace scrivlet {

namespace {

const QString kLink = QStringLiteral("link");
const QString kServiceType = QStringLiteral("serviceType");
const QString kLinkType = QStringLiteral("linkType");
const QString kFilename = QStringLiteral("filename");

constexpr qint64 kMaxType = std::numeric_limits<int>::max();
// No string of the settings file is longer than the file, so a string read with this bound never
// fails the archive, whose failure would drop the whole list.
constexpr qsizetype kMaxReadLength = PropertyList::kMaxBytes;

} // namespace

ArchiveClass HistoryItem::archiveClass() const
{
    return ArchiveClass{className, {QStringLiteral("NSObject")}};
}

void HistoryItem::encode(KeyedArchiver& archiver) const
{
    archiver.encodeString(kLink, link);
    archiver.encodeInt(kServiceType, serviceType);
    archiver.encodeInt(kLinkType, linkType);
    archiver.encodeString(kFilename, filename);
}

std::optional<HistoryItem> HistoryItem::decode(const KeyedDecoder& decoder)
{
    std::optional<QString> link = decoder.decodeString(kLink, kMaxReadLength);
    std::optional<QString> filename = decoder.decodeString(kFilename, kMaxReadLength);
    const qint64 serviceType = decoder.decodeInt(kServiceType, -kMaxType, kMaxType).value_or(0);
    const qint64 linkType = decoder.decodeInt(kLinkType, -kMaxType, kMaxType).value_or(0);
    if (decoder.failed() || !link || !filename)
        return std::nullopt;
    HistoryItem item(std::move(*link), serviceType, linkType, std::move(*filename));
    if (!item.isStorable())
        return std::nullopt;
    return item;
}

} // namespace scrivlet
