// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/history/HistoryItem.h"

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedDecoder.h"

#include <limits>

namespace scrivlet {

namespace {

const QString kLink = QStringLiteral("link");
const QString kServiceType = QStringLiteral("serviceType");
const QString kLinkType = QStringLiteral("linkType");
const QString kFilename = QStringLiteral("filename");

constexpr qint64 kMaxType = std::numeric_limits<int>::max();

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
    std::optional<QString> link = decoder.decodeString(kLink, kMaxLinkLength);
    std::optional<QString> filename = decoder.decodeString(kFilename, kMaxFilenameLength);
    const qint64 serviceType = decoder.decodeInt(kServiceType, -kMaxType, kMaxType).value_or(0);
    const qint64 linkType = decoder.decodeInt(kLinkType, -kMaxType, kMaxType).value_or(0);
    if (decoder.failed() || !link || !filename)
        return std::nullopt;
    return HistoryItem(std::move(*link), serviceType, linkType, std::move(*filename));
}

} // namespace scrivlet
