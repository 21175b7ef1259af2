// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/MediaResult.h"

#include <QByteArray>
#include <QIODevice>

#include <vector>

namespace scrivlet {

// One box ("atom" in QuickTime's words) of an ISO base media or QuickTime file: a big-endian
// size, a four-character type, then the payload. Offsets are from the start of whatever was
// parsed, the file or a buffer.
//
// The parsers take nothing on trust: a size smaller than its header, a box running past its
// parent, or more than kMaxBoxes siblings is an error, and nothing is allocated from a size
// before it has been checked against the bytes that are really there.
struct IsoBox {
    static constexpr int kMaxBoxes = 100000;

    quint32 type = 0;
    qint64 offset = 0;
    qint64 headerSize = 8; // 16 when the size is stored in 64 bits
    qint64 size = 0;       // header and payload

    qint64 payloadOffset() const { return offset + headerSize; }
    qint64 payloadSize() const { return size - headerSize; }
    qint64 end() const { return offset + size; }

    static constexpr quint32 fourCC(const char (&code)[5])
    {
        return quint32(quint8(code[0])) << 24 | quint32(quint8(code[1])) << 16 |
               quint32(quint8(code[2])) << 8 | quint32(quint8(code[3]));
    }

    // The boxes that fill data[from, to) end to end. A size of 0 means "to the end of the range".
    static MediaResult<std::vector<IsoBox>> parse(const QByteArray& data, qint64 from, qint64 to);
    // The top-level boxes of a file, reading only their headers.
    static MediaResult<std::vector<IsoBox>> scan(QIODevice& file);
    // The children of `parent`, whose bytes are in `data`.
    static MediaResult<std::vector<IsoBox>> children(const QByteArray& data, const IsoBox& parent,
                                                     qint64 skip = 0)
    {
        return parse(data, parent.payloadOffset() + skip, parent.end());
    }

    // A box of `type` around `payload`, with a 32-bit size; empty when it would not fit one.
    static QByteArray make(quint32 type, const QByteArray& payload);
    // The bytes of this box inside `data`.
    QByteArray bytes(const QByteArray& data) const { return data.mid(offset, size); }
    QByteArray payload(const QByteArray& data) const
    {
        return data.mid(payloadOffset(), payloadSize());
    }
};

} // namespace scrivlet
