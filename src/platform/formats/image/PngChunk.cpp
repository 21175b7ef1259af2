// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/PngChunk.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace scrivlet::PngChunk {

namespace {

constexpr qsizetype kSignatureBytes = 8;
// Length, type and checksum around a chunk's data.
constexpr qsizetype kFrameBytes = 12;

QByteArray densityData(int dotsPerMeterX, int dotsPerMeterY)
{
    // The pHYs data is two four-byte big-endian counts followed by one unit byte.
    QByteArray data(9, '\0');
    qToBigEndian(quint32(dotsPerMeterX), data.data());
    qToBigEndian(quint32(dotsPerMeterY), data.data() + 4);
    data[8] = 1; // per metre
    return data;
}

} // namespace

quint32 crc(QByteArrayView typeAndData)
{
    // zlib's crc32 is PNG's own; it takes at most UINT_MAX bytes at a time.
    uLong c = crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(typeAndData.data());
    for (qsizetype left = typeAndData.size(); left > 0;) {
        // qsizetype sizes can exceed what crc32's uInt takes, so the data goes in pieces of at
        // most UINT_MAX bytes, each continuing the running checksum.
        const auto n = uInt(std::min<qsizetype>(left, UINT_MAX));
        c = crc32(c, p, n);
        p += n;
        left -= n;
    }
    return quint32(c);
}

QByteArray make(QByteArrayView type, QByteArrayView data)
{
    // The type is taken to be four bytes: length at 0, type at 4, data at 8, checksum after it; a
    // nine-byte pHYs makes a 21-byte chunk.
    QByteArray chunk(kFrameBytes + data.size(), Qt::Uninitialized);
    char* out = chunk.data();
    qToBigEndian(quint32(data.size()), out);
    std::copy(type.begin(), type.end(), out + 4);
    std::copy(data.begin(), data.end(), out + 8);
    const quint32 sum = crc(QByteArrayView(out + 4, 4 + data.size()));
    qToBigEndian(sum, out + 8 + data.size());
    return chunk;
}

std::optional<QByteArray> withDensity(const QByteArray& png, int dotsPerMeterX, int dotsPerMeterY)
{
    if (!png.startsWith("\x89PNG\r\n\x1a\n"))
        return std::nullopt;
    const QByteArray wanted = densityData(dotsPerMeterX, dotsPerMeterY);
    // Stays -1 until IHDR is met; still -1 after the walk means nowhere to insert a chunk.
    qsizetype afterHeader = -1;
    // pHYs must come before the image data; the walk stops there.
    for (qsizetype at = kSignatureBytes; at + kFrameBytes <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        // The loop keeps at least twelve bytes past `at`, so this subtraction cannot go negative,
        // and a chunk whose stated data overruns the buffer ends the walk with nullopt.
        if (length > quint32(png.size() - at - kFrameBytes))
            return std::nullopt;
        const QByteArrayView type(png.constData() + at + 4, 4);
        const qsizetype next = at + kFrameBytes + qsizetype(length);
        if (type == "IHDR") {
            afterHeader = next;
        } else if (type == "pHYs") {
            // Data already equal to the wanted density returns the input unchanged.
            if (length == 9 && QByteArrayView(png.constData() + at + 8, 9) == wanted)
                return png;
            // Only this chunk is rebuilt: the bytes before it, the new chunk, then everything
            // after it as it was.
            QByteArray out = png.left(at);
            out += make("pHYs", wanted);
            out += QByteArrayView(png).sliced(next);
            return out;
        } else if (type == "IDAT") {
            // Chunks after the first IDAT are never examined.
            break;
        }
        at = next;
    }
    if (afterHeader < 0)
        return std::nullopt;
    // The new pHYs goes directly after IHDR, ahead of every other chunk.
    QByteArray out = png.left(afterHeader);
    out += make("pHYs", wanted);
    out += QByteArrayView(png).sliced(afterHeader);
    return out;
}

} // namespace scrivlet::PngChunk
