// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/PngDecoder.h"
#include "platform/formats/image/PngRows.h"

#include "platform/formats/image/LargeImage.h"
#include "platform/formats/image/Picture.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace scrivlet {

using namespace png;

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
// libpng refuses wider or taller pictures unless told otherwise, and Qt does not tell it.
constexpr quint32 kMaxSide = 1000000;
// DEFLATE turns at most 1032 output bytes out of one input byte (a 258-byte match in two bits).
constexpr qint64 kMaxInflateRatio = 1032;

const uint8_t* bytesOf(const QByteArray& b, qsizetype at)
{
    return reinterpret_cast<const uint8_t*>(b.constData()) + at;
}

bool supported(const Header& h)
{
    switch (h.colorType) {
    case Grey:
    case Palette:
        return h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8;
    case Rgb:
    case GreyAlpha:
    case Rgba:
        return h.depth == 8;
    default:
        return false;
    }
}

bool readHeader(const uint8_t* d, Header* h)
{
    h->width = qFromBigEndian<quint32>(d);
    h->height = qFromBigEndian<quint32>(d + 4);
    h->depth = d[8];
    h->colorType = d[9];
    const bool plain = d[10] == 0 && d[11] == 0 && d[12] == 0; // deflate, filters, no interlace
    return plain && supported(*h) && h->width >= 1 && h->height >= 1 && h->width <= kMaxSide &&
           h->height <= kMaxSide && qint64(h->width) * h->height <= Picture::kMaxPixels;
}

bool readPalette(const uint8_t* d, quint32 length, Layout* layout)
{
    const quint32 count = length / 3;
    if (length % 3 != 0 || count == 0 || count > 256)
        return false;
    if (layout->header.colorType == Palette && count > (1u << layout->header.depth))
        return false;
    for (quint32 i = 0; i < count; ++i, d += 3)
        layout->palette[i] = qRgb(d[0], d[1], d[2]);
    layout->paletteSize = int(count);
    return true;
}

bool readTransparency(const uint8_t* d, quint32 length, Layout* layout)
{
    switch (layout->header.colorType) {
    case Palette:
        if (layout->paletteSize == 0 || length == 0 || length > quint32(layout->paletteSize))
            return false;
        for (quint32 i = 0; i < length; ++i) {
            const QRgb c = layout->palette[i];
            layout->palette[i] = qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), d[i]));
            layout->paletteHasAlpha = layout->paletteHasAlpha || d[i] != 255;
        }
        return true;
    case Grey:
    case Rgb: {
        // A sample value past the bit depth is one libpng warns about and then cuts down.
        const int samples = layout->header.colorType == Grey ? 1 : 3;
        if (length != quint32(2 * samples))
            return false;
        for (int i = 0; i < samples; ++i) {
            layout->key[i] = qFromBigEndian<quint16>(d + 2 * qsizetype(i));
            if (layout->key[i] >= (1u << layout->header.depth))
                return false;
        }
        layout->hasKey = true;
        return true;
    }
    default:
        return false; // libpng ignores it with a warning; the general reader decides
    }
}

bool isCritical(const uint8_t* type)
{
    return (type[0] & 0x20) == 0;
}

// Walks every chunk up to IEND. False for anything libpng would refuse or read differently.
bool readLayout(const QByteArray& bytes, Layout* layout)
{
    if (!bytes.startsWith(QByteArray::fromRawData(kSignature, 8)))
        return false;
    enum class Stage { Header, BeforeData, Data, AfterData } stage = Stage::Header;
    bool seenPalette = false;
    bool seenTransparency = false;
    qsizetype at = 8;
    while (bytes.size() - at >= 12) {
        const quint32 length = qFromBigEndian<quint32>(bytesOf(bytes, at));
        if (length > 0x7fffffffu || qint64(length) > bytes.size() - at - 12)
            return false;
        const uint8_t* type = bytesOf(bytes, at + 4);
        const uint8_t* data = type + 4;
        const auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
        const auto checksumHolds = [&] {
            const quint32 stored = qFromBigEndian<quint32>(data + length);
            return quint32(libdeflate_crc32(0, type, 4 + size_t(length))) == stored;
        };
        const qsizetype chunkAt = at;
        at += 12 + qsizetype(length);
        if (stage == Stage::Header) {
            if (!is("IHDR") || length != 13 || !checksumHolds() ||
                !readHeader(data, &layout->header))
                return false;
            stage = Stage::BeforeData;
            continue;
        }
        if (is("IDAT")) {
            if (stage == Stage::AfterData || !checksumHolds())
                return false;
            if (stage == Stage::BeforeData) {
                if (layout->header.colorType == Palette && !seenPalette)
                    return false;
                layout->firstData = chunkAt;
                stage = Stage::Data;
            }
            layout->data.emplace_back(chunkAt + 8, qsizetype(length));
            layout->dataBytes += length;
            continue;
        }
        if (stage == Stage::Data)
            stage = Stage::AfterData;
        if (is("IEND"))
            return stage == Stage::AfterData && length == 0 && checksumHolds();
        if (stage == Stage::AfterData) {
            if (isCritical(type))
                return false;
            continue; // text and time after the pixels: nothing the bitmap holds
        }
        if (is("PLTE")) {
            const uint8_t ct = layout->header.colorType;
            if (seenPalette || seenTransparency || ct == Grey || ct == GreyAlpha ||
                !checksumHolds() || !readPalette(data, length, layout))
                return false;
            seenPalette = true;
        } else if (is("tRNS")) {
            if (seenTransparency || !checksumHolds() || !readTransparency(data, length, layout))
                return false;
            seenTransparency = true;
        } else if (is("IHDR") || isCritical(type)) {
            return false;
        }
        // Other chunks before the data (colour, density, text) reach Qt through the stand-in.
    }
    return false; // no IEND
}

// Qt's own reading of the colour and density chunks: the file's chunks before its image data,
// with the header cut down to one pixel and one pixel of data. Null when Qt refuses them.
QImage standInFor(const QByteArray& bytes, const Layout& l)
{
    QByteArray s = bytes.left(l.firstData);
    qToBigEndian<quint32>(1, s.data() + 16);
    qToBigEndian<quint32>(1, s.data() + 20);
    qToBigEndian(quint32(libdeflate_crc32(0, s.constData() + 12, 17)), s.data() + 29);
    // One row: the filter byte and one pixel of zeros, as a stored zlib block.
    const quint16 n = quint16(1 + (l.header.channels() * l.header.depth + 7) / 8);
    QByteArray idat("IDAT\x78\x01\x01", 7);
    idat += char(n & 0xff);
    idat += char(n >> 8);
    idat += char(~n & 0xff);
    idat += char((~n >> 8) & 0xff);
    idat += QByteArray(n, '\0');
    QByteArray adler(4, '\0');
    qToBigEndian(quint32(n) << 16 | 1u, adler.data()); // of n zero bytes: a = 1, b = n
    idat += adler;
    QByteArray length(4, '\0');
    qToBigEndian(quint32(idat.size() - 4), length.data());
    QByteArray crc(4, '\0');
    qToBigEndian(quint32(libdeflate_crc32(0, idat.constData(), size_t(idat.size()))), crc.data());
    s += length + idat + crc;
    s += QByteArray("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    QBuffer buffer(&s);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The image data inflated into the end of `out` (exactly `rawBytes`); false unless it inflates
// to exactly that.
bool inflate(const QByteArray& bytes, const Layout& l, uint8_t* out, qsizetype rawBytes)
{
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(
        libdeflate_alloc_decompressor());
    if (!d)
        return false;
    QByteArray joined;
    const uint8_t* in = nullptr;
    if (l.data.size() == 1) {
        in = bytesOf(bytes, l.data.front().first);
    } else {
        joined.reserve(l.dataBytes);
        for (const auto& [offset, length] : l.data)
            joined.append(bytes.constData() + offset, length);
        in = reinterpret_cast<const uint8_t*>(joined.constData());
    }
    return libdeflate_zlib_decompress(d.get(), in, size_t(l.dataBytes), out, size_t(rawBytes),
                                      nullptr) == LIBDEFLATE_SUCCESS;
}

} // namespace

bool PngDecoder::chunksFit(const QByteArray& bytes)
{
    if (!bytes.startsWith(QByteArray::fromRawData(kSignature, 8)))
        return false;
    for (qsizetype at = 8; bytes.size() - at >= 12;) {
        const quint32 length = qFromBigEndian<quint32>(bytesOf(bytes, at));
        if (length > 0x7fffffffu || qint64(length) > bytes.size() - at - 12)
            return false;
        if (std::memcmp(bytesOf(bytes, at + 4), "IEND", 4) == 0)
            return true;
        at += 12 + qsizetype(length);
    }
    return false;
}

QImage PngDecoder::decode(const QByteArray& bytes)
{
    Layout l;
    if (!readLayout(bytes, &l))
        return {};
    const Header& h = l.header;
    const qsizetype rowBytes = h.rowBytes();
    const qsizetype rawBytes = (rowBytes + 1) * qsizetype(h.height);
    // Data that cannot inflate to the picture is refused before the picture is allocated.
    if (rawBytes / kMaxInflateRatio > l.dataBytes + 64)
        return {};
    QImage standIn = standInFor(bytes, l);
    if (standIn.isNull())
        return {};
    const QSize size(int(h.width), int(h.height));
    const QImage::Format format =
        l.hasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage image = makeLargeImage(size, format, rawBytes);
    if (image.isNull())
        return {};
    // The compressed rows go at the end of the bitmap's buffer, the pixels from its start: a
    // pixel row never reaches past the filtered row it comes from, nor into the next one.
    uint8_t* buffer = image.bits();
    const qsizetype total = largeImageBytes(size, format, rawBytes);
    const uint8_t* raw = buffer + (total - rawBytes);
    if (!inflate(bytes, l, buffer + (total - rawBytes), rawBytes))
        return {};
    std::vector<uint8_t> rows(size_t(2 * rowBytes), 0);
    uint8_t* prev = rows.data();
    uint8_t* cur = prev + rowBytes;
    const qsizetype stride = image.bytesPerLine();
    int largestIndex = 0;
    for (quint32 y = 0; y < h.height; ++y, raw += rowBytes + 1) {
        if (!unfilter(h.filterStep(), raw[0], raw + 1, prev, cur, rowBytes))
            return {};
        largestIndex = std::max(largestIndex,
                                convertRow(l, cur, reinterpret_cast<QRgb*>(buffer + y * stride)));
        std::swap(prev, cur);
    }
    // An index past the palette is something libpng lets through and Qt then draws as it
    // happens to; not ours to guess.
    if (h.colorType == Palette && largestIndex >= l.paletteSize)
        return {};
    image.setColorSpace(standIn.colorSpace());
    image.setDotsPerMeterX(standIn.dotsPerMeterX());
    image.setDotsPerMeterY(standIn.dotsPerMeterY());
    return image;
}

} // namespace scrivlet
