// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/image/PngChunk.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

// Hand-made PNG files for the tests, and for the benchmarks and fuzz seeds that check what a
// reader does with a file that lies. Header-only, so each of them can include it.
namespace scrivlet::test {

// The PNG without any pHYs chunk: Qt always writes one, and tests need files that state no
// density.
inline QByteArray withoutPhys(const QByteArray& png)
{
    QByteArray out = png.left(8);
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) != "pHYs")
            out += png.mid(at, 12 + length);
        at += 12 + length;
    }
    return out;
}

// A whole chunk: the length of `data`, `type`, `data` and the checksum of type and data.
inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    chunk += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian(PngChunk::crc(QByteArrayView(chunk).sliced(4)), crc.data());
    return chunk + crc;
}

// `png` (a whole PNG file) with a header that claims `width` × `height` pixels and its checksum
// mended to match, so that only the size lies.
inline QByteArray withClaimedSize(QByteArray png, quint32 width, quint32 height)
{
    // The signature (8), then the header chunk: length (4), "IHDR" (4) and 13 bytes of data, the
    // width and height first, then its checksum.
    constexpr qsizetype kType = 12;
    constexpr qsizetype kChecksum = kType + 4 + 13;
    if (png.size() < kChecksum + 4)
        return png;
    qToBigEndian(width, png.data() + kType + 4);
    qToBigEndian(height, png.data() + kType + 8);
    qToBigEndian(PngChunk::crc(QByteArrayView(png).sliced(kType, kChecksum - kType)),
                 png.data() + kChecksum);
    return png;
}

// A one-pixel white PNG whose header claims `width` × `height` pixels.
inline QByteArray pngClaiming(quint32 width, quint32 height)
{
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(one);
    return withClaimedSize(png, width, height);
}

} // namespace scrivlet::test
