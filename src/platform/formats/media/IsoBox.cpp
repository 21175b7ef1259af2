// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/IsoBox.h"

#include <QtEndian>

#include <limits>

namespace scrivlet {

namespace {

using Boxes = MediaResult<std::vector<IsoBox>>;

// Reads the header at `offset` from `header` (up to 16 bytes that start there); `available` is
// how many bytes the enclosing range still holds from `offset` on.
MediaResult<IsoBox> readHeader(const char* header, qint64 headerBytes, qint64 offset,
                               qint64 available)
{
    using Result = MediaResult<IsoBox>;
    // The first eight bytes hold the 32-bit size and then the type, so a range that ends sooner
    // leaves the header cut short.
    if (headerBytes < 8)
        return Result::failure(QStringLiteral("a box header is cut short"));
    IsoBox box;
    box.offset = offset;
    box.type = qFromBigEndian<quint32>(header + 4);
    const quint32 size32 = qFromBigEndian<quint32>(header);
    // A 32-bit size of 1 means a 64-bit size follows the type, making the header 16 bytes; a value
    // above qint64's maximum is rejected before the cast so box.size never turns negative.
    if (size32 == 1) {
        if (headerBytes < 16)
            return Result::failure(QStringLiteral("a box header is cut short"));
        const quint64 size64 = qFromBigEndian<quint64>(header + 8);
        if (size64 > quint64(std::numeric_limits<qint64>::max()))
            return Result::failure(QStringLiteral("a box states an impossible size"));
        box.headerSize = 16;
        box.size = qint64(size64);
    } else if (size32 == 0) {
        box.size = available;
    } else {
        box.size = size32;
    }
    // With available = 60, a stated size of 4 fails here as smaller than the 8-byte header, and a
    // size of 100 fails below as running past the container.
    if (box.size < box.headerSize)
        return Result::failure(QStringLiteral("a box is smaller than its own header"));
    if (box.size > available)
        return Result::failure(QStringLiteral("a box runs past the end of its container"));
    return Result::success(box);
}

} // namespace

Boxes IsoBox::parse(const QByteArray& data, qint64 from, qint64 to)
{
    // The range must lie within data and must not be reversed; an empty range gives no boxes.
    if (from < 0 || to > data.size() || from > to)
        return Boxes::failure(QStringLiteral("a box lies outside the data"));
    std::vector<IsoBox> boxes;
    // readHeader guarantees size >= headerSize >= 8, so `at` moves forward by at least 8 bytes
    // each time and the loop ends.
    for (qint64 at = from; at < to;) {
        if (boxes.size() >= size_t(kMaxBoxes))
            return Boxes::failure(QStringLiteral("a box holds too many boxes"));
        // At most 16 bytes are offered, clipped to `to`, so reading a header never looks past the
        // range.
        auto box = readHeader(data.constData() + at, std::min<qint64>(16, to - at), at, to - at);
        if (!box)
            return box.forward<std::vector<IsoBox>>();
        boxes.push_back(box.value());
        at = box.value().end();
    }
    return Boxes::success(std::move(boxes));
}

Boxes IsoBox::scan(QIODevice& file)
{
    const qint64 total = file.size();
    std::vector<IsoBox> boxes;
    for (qint64 at = 0; at < total;) {
        if (boxes.size() >= size_t(kMaxBoxes))
            return Boxes::failure(QStringLiteral("the file holds too many boxes"));
        // Zeroed, because a short read near the end of the file leaves part of it unfilled;
        // readHeader judges only by `read`.
        char header[16] = {};
        if (!file.seek(at))
            return Boxes::failure(QStringLiteral("the file cannot be read"));
        const qint64 read = file.read(header, std::min<qint64>(16, total - at));
        if (read < 0)
            return Boxes::failure(QStringLiteral("the file cannot be read"));
        auto box = readHeader(header, read, at, total - at);
        if (!box)
            return box.forward<std::vector<IsoBox>>();
        boxes.push_back(box.value());
        at = box.value().end();
    }
    return Boxes::success(std::move(boxes));
}

QByteArray IsoBox::make(quint32 type, const QByteArray& payload)
{
    // The stored size counts the 8-byte header, so a payload of 4 GiB minus 7 bytes or more does
    // not fit and an empty array is returned.
    const qint64 size = qint64(payload.size()) + 8;
    if (size > qint64(std::numeric_limits<quint32>::max()))
        return {};
    QByteArray box(8, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(size), box.data());
    qToBigEndian<quint32>(type, box.data() + 4);
    return box + payload;
}

} // namespace scrivlet
