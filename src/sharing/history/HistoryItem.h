// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/archive/KeyedEncodable.h"

#include <QString>

#include <optional>

namespace scrivlet {

class KeyedDecoder;

// The record of one finished upload: its link, the service and link type it was made with, and
// the file name the service gave it. Archived under the class name "HistoryItem" with the keys
// "link", "serviceType", "linkType" and "filename".
struct HistoryItem final : public KeyedEncodable {
    HistoryItem() = default;
    HistoryItem(QString link, qint64 serviceType, qint64 linkType, QString filename)
        : link(std::move(link)), serviceType(serviceType), linkType(linkType),
          filename(std::move(filename))
    {
    }

    QString link;
    qint64 serviceType = 0;
    qint64 linkType = 0;
    QString filename;

    static inline const QString className = QStringLiteral("HistoryItem");
    // Longest link and file name a record may hold, in the stored list and on the way into it.
    static constexpr qsizetype kMaxLinkLength = 8192;
    static constexpr qsizetype kMaxFilenameLength = 1024;

    // Whether the link and the file name keep to those lengths: the one rule for storing a
    // record and for reading it back.
    bool isStorable() const
    {
        return link.size() <= kMaxLinkLength && filename.size() <= kMaxFilenameLength;
    }

    ArchiveClass archiveClass() const override;
    void encode(KeyedArchiver& archiver) const override;
    // The record `decoder` holds, or nullopt when it lacks a link or a file name or is not
    // storable. A string too long for a record is not a failure of the archive: it costs only
    // its own record.
    static std::optional<HistoryItem> decode(const KeyedDecoder& decoder);

    bool operator==(const HistoryItem& other) const
    {
        return link == other.link && serviceType == other.serviceType &&
               linkType == other.linkType && filename == other.filename;
    }
};

} // namespace scrivlet
