// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/DensityReader.h"

#include "platform/formats/image/PngChunk.h"

#include <cmath>
#include <cstdint>

namespace scrivlet {

namespace {

// Densities outside 1 to 10000 dots per inch are refused by checked(), so a zero, negative or
// absurd value gives no density at all.
constexpr double kMinDpi = 1;
constexpr double kMaxDpi = 10000;
constexpr double kInchesPerMetre = 39.3700787;
constexpr double kCentimetresPerInch = 2.54;

// A reader over a byte range that answers nullopt instead of reading past its end.
class Bytes {
public:
    // An end below zero means the end of the data; offsets given to the other members count from
    // `begin`.
    Bytes(const QByteArray& data, qsizetype begin = 0, qsizetype end = -1)
        : m_data(data), m_begin(begin), m_end(end < 0 ? data.size() : end)
    {
    }
    qsizetype size() const { return m_end - m_begin; }
    // Written as count <= size() - offset rather than offset + count <= size(), so a huge count
    // cannot overflow the sum and pass.
    bool has(qsizetype offset, qsizetype count) const
    {
        return offset >= 0 && count >= 0 && offset <= size() && count <= size() - offset;
    }
    std::optional<uint8_t> u8(qsizetype at) const
    {
        if (!has(at, 1))
            return std::nullopt;
        return uint8_t(m_data[m_begin + at]);
    }
    // Reads `width` bytes (at most 4) as one unsigned number: bytes 01 02 read as 0x0102
    // big-endian and 0x0201 little-endian.
    std::optional<uint32_t> uint(qsizetype at, int width, bool bigEndian) const
    {
        if (!has(at, width))
            return std::nullopt;
        uint32_t v = 0;
        for (int i = 0; i < width; ++i) {
            const uint32_t b = uint8_t(m_data[m_begin + at + (bigEndian ? i : width - 1 - i)]);
            v = (v << 8) | b;
        }
        return v;
    }
    bool matches(qsizetype at, const char* text, qsizetype length) const
    {
        return has(at, length) && m_data.mid(m_begin + at, length) == QByteArray(text, length);
    }
    // Checks no bounds: callers pass only ranges they have checked with has(), or one that ends at
    // size().
    Bytes sub(qsizetype offset, qsizetype count) const
    {
        return Bytes(m_data, m_begin + offset, m_begin + offset + count);
    }
    // The range must already have been checked with has().
    uint32_t crc(qsizetype at, qsizetype count) const
    {
        return PngChunk::crc(QByteArrayView(m_data).sliced(m_begin + at, count));
    }

private:
    // A reference: a Bytes must not outlive the array it reads.
    const QByteArray& m_data;
    qsizetype m_begin;
    qsizetype m_end;
};

// Writers store a whole number of dots per inch as a rounded number of dots per metre, which
// reads back off by up to 0.013 dpi (72 dpi is stored as 2835, which is 72.009); such values are
// taken as the whole number that was meant, so a 2x capture is exactly half its pixels in points.
double snapped(double dpi)
{
    const double whole = std::round(dpi);
    return std::abs(dpi - whole) < 0.02 ? whole : dpi;
}

// Both axes must pass after snapping, or no density is answered.
std::optional<Density> checked(double x, double y)
{
    x = snapped(x);
    y = snapped(y);
    const auto valid = [](double d) { return std::isfinite(d) && d >= kMinDpi && d <= kMaxDpi; };
    if (!valid(x) || !valid(y))
        return std::nullopt;
    return Density{x, y};
}

// --- JPEG ---

std::optional<Density> fromJfif(const Bytes& seg)
{
    // "JFIF\0", version (2), units (1), X density (2), Y density (2).
    if (!seg.matches(0, "JFIF\0", 5))
        return std::nullopt;
    const auto units = seg.u8(7);
    const auto x = seg.uint(8, 2, true);
    const auto y = seg.uint(10, 2, true);
    if (!units || !x || !y)
        return std::nullopt;
    // Unit 1 is dots per inch and unit 2 dots per centimetre: 118 per centimetre gives 299.72 dpi,
    // too far from 300 to be snapped.
    if (*units == 1)
        return checked(*x, *y);
    if (*units == 2)
        return checked(*x * kCentimetresPerInch, *y * kCentimetresPerInch);
    return std::nullopt; // 0: an aspect ratio, no density
}

// Reads a TIFF RATIONAL (type 5) entry, whose value is stored at an offset from the TIFF header as
// a four-byte numerator and a four-byte denominator; a zero denominator gives nothing.
std::optional<double> tiffRational(const Bytes& tiff, qsizetype entry, bool big)
{
    const auto type = tiff.uint(entry + 2, 2, big);
    const auto count = tiff.uint(entry + 4, 4, big);
    const auto offset = tiff.uint(entry + 8, 4, big);
    if (!type || !count || !offset || *type != 5 || *count < 1)
        return std::nullopt;
    const auto num = tiff.uint(qsizetype(*offset), 4, big);
    const auto den = tiff.uint(qsizetype(*offset) + 4, 4, big);
    if (!num || !den || *den == 0)
        return std::nullopt;
    return double(*num) / double(*den);
}

std::optional<Density> fromExif(const Bytes& seg)
{
    if (!seg.matches(0, "Exif\0\0", 6))
        return std::nullopt;
    // Offsets in Exif count from the TIFF header, which follows the six-byte signature.
    const Bytes tiff = seg.sub(6, seg.size() - 6);
    bool big = false;
    if (tiff.matches(0, "MM\0*", 4))
        big = true;
    else if (!tiff.matches(0, "II*\0", 4))
        return std::nullopt;
    const auto ifd = tiff.uint(4, 4, big);
    if (!ifd)
        return std::nullopt;
    const auto count = tiff.uint(qsizetype(*ifd), 2, big);
    if (!count)
        return std::nullopt;
    std::optional<double> x;
    std::optional<double> y;
    uint32_t unit = 2; // inches unless the file says otherwise
    // Walks the first directory only; an entry cut short by the end of the segment stops the walk,
    // and what was found before it is kept.
    for (uint32_t i = 0; i < *count; ++i) {
        const qsizetype entry = qsizetype(*ifd) + 2 + qsizetype(i) * 12;
        const auto tag = tiff.uint(entry, 2, big);
        if (!tag || !tiff.has(entry, 12))
            break;
        // Tags 0x011a and 0x011b are the X and Y resolution; ResolutionUnit (0x0128) as a SHORT
        // sits in the first two bytes of the value field, and any other type leaves the unit at
        // inches.
        if (*tag == 0x011a)
            x = tiffRational(tiff, entry, big);
        else if (*tag == 0x011b)
            y = tiffRational(tiff, entry, big);
        else if (*tag == 0x0128 && tiff.uint(entry + 2, 2, big) == 3u)
            unit = tiff.uint(entry + 8, 2, big).value_or(0);
    }
    if (!x || !y)
        return std::nullopt;
    // TIFF unit 2 is inches and 3 centimetres; unit 1, which has no absolute unit, and an
    // unreadable unit give nothing.
    if (unit == 2)
        return checked(*x, *y);
    if (unit == 3)
        return checked(*x * kCentimetresPerInch, *y * kCentimetresPerInch);
    return std::nullopt;
}

} // namespace

std::optional<Density> DensityReader::read(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return readPng(bytes);
    if (bytes.startsWith("\xff\xd8"))
        return readJpeg(bytes);
    return std::nullopt;
}

std::optional<Density> DensityReader::readPng(const QByteArray& bytes)
{
    const Bytes b(bytes);
    if (!b.matches(0, "\x89PNG\r\n\x1a\n", 8))
        return std::nullopt;
    qsizetype at = 8;
    // Chunks: length (4), type (4), data (length), CRC (4). pHYs must come before IDAT.
    while (b.has(at, 12)) {
        // Dereferenced without a check because has(at, 12) covers the length, the type and the CRC
        // of an empty chunk.
        const qsizetype length = *b.uint(at, 4, true);
        if (!b.has(at + 8, length + 4))
            return std::nullopt;
        if (b.matches(at + 4, "IDAT", 4) || b.matches(at + 4, "IEND", 4))
            return std::nullopt;
        // A pHYs chunk of any other length is skipped as unreadable.
        if (b.matches(at + 4, "pHYs", 4) && length == 9) {
            // The CRC covers the chunk type and data but not the length; a chunk that fails it
            // gives no density rather than a wrong one.
            if (b.crc(at + 4, 4 + length) != *b.uint(at + 8 + length, 4, true))
                return std::nullopt;
            if (*b.u8(at + 16) != 1)
                return std::nullopt; // unit 0: an aspect ratio, no density
            // PNG stores dots per metre: 2835 becomes 72.009 and snaps to 72, and 11811 becomes
            // 299.9994 and snaps to 300.
            return checked(*b.uint(at + 8, 4, true) / kInchesPerMetre,
                           *b.uint(at + 12, 4, true) / kInchesPerMetre);
        }
        at += 12 + length;
    }
    return std::nullopt;
}

std::optional<Density> DensityReader::readJpeg(const QByteArray& bytes)
{
    const Bytes b(bytes);
    if (!b.matches(0, "\xff\xd8", 2))
        return std::nullopt;
    std::optional<Density> jfif;
    std::optional<Density> exif;
    qsizetype at = 2;
    // Marker segments up to the start of the scan, where the metadata ends.
    while (b.has(at, 2)) {
        // Any byte other than 0xff where a marker should start ends the search, keeping what was
        // found so far.
        if (*b.u8(at) != 0xff)
            break;
        const uint8_t marker = *b.u8(at + 1);
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        // Start of scan or end of image: no metadata segment follows either.
        if (marker == 0xda || marker == 0xd9)
            break;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { // no length
            at += 2;
            continue;
        }
        const auto length = b.uint(at + 2, 2, true);
        // The length counts its own two bytes, so a value under 2 cannot describe a segment.
        if (!length || *length < 2 || !b.has(at + 2, *length))
            break;
        const Bytes segment = b.sub(at + 4, *length - 2);
        // Only the first APP0 and the first APP1 segment are read; a later one of either kind is
        // skipped.
        if (marker == 0xe0 && !jfif)
            jfif = fromJfif(segment);
        else if (marker == 0xe1 && !exif)
            exif = fromExif(segment);
        at += 2 + *length;
    }
    // Exif takes precedence over JFIF when both give a density.
    return exif ? exif : jfif;
}

} // namespace scrivlet
