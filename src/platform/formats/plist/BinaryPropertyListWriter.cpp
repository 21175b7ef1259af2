// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/plist/BinaryPropertyListWriter.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cstring>

namespace scrivlet {

namespace {

// The object markers: the type in the high nibble, a size or length in the low one.
constexpr quint8 kFalse = 0x08;
constexpr quint8 kTrue = 0x09;
constexpr quint8 kIntType = 0x1;
constexpr quint8 kRealType = 0x2;
constexpr quint8 kDataType = 0x4;
constexpr quint8 kAsciiType = 0x5;
constexpr quint8 kUtf16Type = 0x6;
constexpr quint8 kUidType = 0x8;
constexpr quint8 kArrayType = 0xA;
constexpr quint8 kDictType = 0xD;
// A low nibble of 0xF says that an integer object holding the length follows the marker.
constexpr quint8 kLengthFollows = 0xF;
constexpr qsizetype kTrailerBytes = 32;

// Integers and lengths come in 1, 2, 4 or 8 bytes; the marker says which as a power of two.
int powerOfTwoWidth(quint64 value)
{
    const int width = BinaryPropertyListWriter::widthOf(value);
    return int(std::bit_ceil(unsigned(width)));
}

bool isAscii(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

BinaryPropertyListWriter::BinaryPropertyListWriter() : m_scalars(1024)
{
    m_out.append("bplist00");
}

int BinaryPropertyListWriter::widthOf(quint64 value)
{
    int width = 1;
    while (width < 8 && (value >> (8 * width)) != 0)
        ++width;
    return width;
}

QByteArrayView BinaryPropertyListWriter::bytesOf(Ref ref) const
{
    const Object& o = m_objects[size_t(ref)];
    return QByteArrayView(m_out.constData() + o.at, qsizetype(o.size));
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addScalar(qsizetype start)
{
    m_objects.push_back({quint64(start), quint64(m_out.size() - start), quint64(Kind::Scalar)});
    return m_objects.size() - 1;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::shareScalar(qsizetype start)
{
    const QByteArrayView bytes(m_out.constData() + start, m_out.size() - start);
    const size_t hash = qHash(bytes);
    const auto tag = quint32(hash ^ (hash >> 32));
    const size_t mask = m_scalars.size() - 1;
    size_t i = tag & mask;
    for (; m_scalars[i].ref != kEmpty; i = (i + 1) & mask) {
        const Slot& slot = m_scalars[i];
        if (slot.tag == tag && bytesOf(slot.ref) == bytes) {
            m_out.truncate(start);
            return slot.ref;
        }
    }
    const Ref ref = addScalar(start);
    if (ref >= kEmpty)
        return ref;
    m_scalars[i] = {tag, quint32(ref)};
    if (++m_scalarCount * 2 > m_scalars.size())
        growScalarTable();
    return ref;
}

// The tag places a slot, so the slots move without a look at the scalars they stand for.
void BinaryPropertyListWriter::growScalarTable()
{
    std::vector<Slot> old(m_scalars.size() * 2);
    std::swap(old, m_scalars);
    const size_t mask = m_scalars.size() - 1;
    for (const Slot& slot : old) {
        if (slot.ref == kEmpty)
            continue;
        size_t i = slot.tag & mask;
        while (m_scalars[i].ref != kEmpty)
            i = (i + 1) & mask;
        m_scalars[i] = slot;
    }
}

char* BinaryPropertyListWriter::grow(qsizetype bytes)
{
    const qsizetype at = m_out.size();
    m_out.resize(at + bytes);
    return m_out.data() + at;
}

void BinaryPropertyListWriter::writeBigEndian(quint64 value, int width)
{
    char* out = grow(width);
    for (int i = 0; i < width; ++i)
        out[i] = char(value >> (8 * (width - 1 - i)));
}

void BinaryPropertyListWriter::writeMarker(quint8 type, quint64 length)
{
    if (length < kLengthFollows) {
        m_out.append(char((type << 4) | length));
        return;
    }
    m_out.append(char((type << 4) | kLengthFollows));
    const int width = powerOfTwoWidth(length);
    m_out.append(char((kIntType << 4) | std::countr_zero(unsigned(width))));
    writeBigEndian(length, width);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::boolean(bool value)
{
    const qsizetype start = m_out.size();
    m_out.append(char(value ? kTrue : kFalse));
    return shareScalar(start);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::integer(qint64 value)
{
    const qsizetype start = m_out.size();
    // Readers take the 8-byte form as signed, the shorter ones as unsigned.
    const int width = value < 0 ? 8 : powerOfTwoWidth(quint64(value));
    m_out.append(char((kIntType << 4) | std::countr_zero(unsigned(width))));
    writeBigEndian(quint64(value), width);
    return shareScalar(start);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::real(double value)
{
    const qsizetype start = m_out.size();
    const auto single = float(value);
    if (double(single) == value) {
        m_out.append(char((kRealType << 4) | 2));
        writeBigEndian(std::bit_cast<quint32>(single), 4);
    } else {
        m_out.append(char((kRealType << 4) | 3));
        writeBigEndian(std::bit_cast<quint64>(value), 8);
    }
    return shareScalar(start);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::string(const QString& value)
{
    const qsizetype start = m_out.size();
    if (isAscii(value)) {
        writeMarker(kAsciiType, quint64(value.size()));
        char* out = grow(value.size());
        for (const QChar c : value)
            *out++ = char(c.unicode());
        return shareScalar(start);
    }
    const QString text = QString::fromUtf8(value.toUtf8());
    writeMarker(kUtf16Type, quint64(text.size()));
    const qsizetype at = m_out.size();
    m_out.resize(at + 2 * text.size());
    char* out = m_out.data() + at;
    for (const QChar c : text) {
        *out++ = char(c.unicode() >> 8);
        *out++ = char(c.unicode());
    }
    return shareScalar(start);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::string(QLatin1StringView value)
{
    const bool ascii =
        std::all_of(value.begin(), value.end(), [](char c) { return quint8(c) < 0x80; });
    if (!ascii)
        return string(QString(value));
    const qsizetype start = m_out.size();
    writeMarker(kAsciiType, quint64(value.size()));
    std::memcpy(grow(value.size()), value.data(), size_t(value.size()));
    return shareScalar(start);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::data(QByteArrayView value)
{
    const qsizetype start = m_out.size();
    writeMarker(kDataType, quint64(value.size()));
    m_out.append(value.data(), value.size());
    return shareScalar(start);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::uid(quint64 value)
{
    const qsizetype start = m_out.size();
    const int width = powerOfTwoWidth(value);
    m_out.append(char((kUidType << 4) | (width - 1)));
    writeBigEndian(value, width);
    // An archive refers to its objects by their place in its own list, so the values stay below
    // the number of objects: a table indexed by value is dense, and filled mostly in order. The
    // bound keeps a list of a few far-off values from making it large; those go to the hash
    // table, which from then on is asked too, so equal values are shared either way.
    const quint64 bound = 4 * quint64(m_objects.size()) + 1024;
    if (value >= bound) {
        m_uidsHashed = true;
        return shareScalar(start);
    }
    if (value >= m_uids.size())
        m_uids.resize(std::max(size_t(value) + 1, 2 * m_uids.size()), kEmpty);
    if (const quint32 known = m_uids[size_t(value)]; known != kEmpty) {
        m_out.truncate(start);
        return known;
    }
    const Ref ref = m_uidsHashed ? shareScalar(start) : addScalar(start);
    if (ref < kEmpty)
        m_uids[size_t(value)] = quint32(ref);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addContainer(Kind kind, quint64 count)
{
    m_objects.push_back({quint64(m_refs.size()) - count, count, quint64(kind)});
    ++m_containerCount;
    return m_objects.size() - 1;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::array(std::span<const Ref> items)
{
    m_refs.append(items);
    return addContainer(Kind::Array, items.size());
}

BinaryPropertyListWriter::Ref
BinaryPropertyListWriter::dict(std::span<const std::pair<Ref, Ref>> entries)
{
    // The format keeps all keys first, then all values in the same order.
    for (const auto& entry : entries)
        m_refs.push_back(entry.first);
    for (const auto& entry : entries)
        m_refs.push_back(entry.second);
    return addContainer(Kind::Dict, 2 * entries.size());
}

void BinaryPropertyListWriter::writeContainer(const Object& object, int refWidth)
{
    const bool isDict = Kind(object.kind) == Kind::Dict;
    writeMarker(isDict ? kDictType : kArrayType, isDict ? object.size / 2 : object.size);
    const qsizetype at = m_out.size();
    m_out.resize(at + qsizetype(object.size) * refWidth);
    char* out = m_out.data() + at;
    for (quint64 i = 0; i < object.size; ++i) {
        const Ref ref = m_refs[size_t(object.at + i)];
        for (int b = refWidth - 1; b >= 0; --b)
            *out++ = char(ref >> (8 * b));
    }
}

QByteArray BinaryPropertyListWriter::finish(Ref top)
{
    const quint64 count = m_objects.size();
    const int refWidth = widthOf(count > 0 ? count - 1 : 0);
    m_scalars = {};
    m_uids = {};
    // The containers in one allocation: each a marker of at most ten bytes and its references.
    m_out.reserve(m_out.size() + qsizetype(m_containerCount) * 10 +
                  qsizetype(m_refs.size()) * refWidth);
    // Scalars already sit in the output; containers follow them, in index order. Each object
    // keeps its offset, which the table lists.
    quint64 lastOffset = 0;
    m_objects.forEach([&](Object& o) {
        if (Kind(o.kind) != Kind::Scalar) {
            const auto at = quint64(m_out.size());
            writeContainer(o, refWidth);
            o.at = at;
        }
        lastOffset = std::max(lastOffset, o.at);
    });
    m_refs.clear();

    const quint64 tableAt = quint64(m_out.size());
    const int offsetWidth = widthOf(lastOffset);
    m_out.reserve(m_out.size() + qsizetype(count) * offsetWidth + kTrailerBytes);
    char* out = grow(qsizetype(count) * offsetWidth);
    m_objects.forEach([&](const Object& o) {
        for (int b = offsetWidth - 1; b >= 0; --b)
            *out++ = char(o.at >> (8 * b));
    });
    m_objects.clear();
    // Trailer: five unused bytes, the sort version, the two widths, then the object count, the
    // root object and where the offset table starts.
    m_out.append(6, '\0');
    m_out.append(char(offsetWidth));
    m_out.append(char(refWidth));
    writeBigEndian(count, 8);
    writeBigEndian(top, 8);
    writeBigEndian(tableAt, 8);
    return std::exchange(m_out, QByteArray());
}

} // namespace scrivlet
