// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/archive/LegacyColorCodec.h"

#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace scrivlet::LegacyColorCodec {

namespace {

// Layout of the stream, as written by the archiver on little-endian machines:
//   04 0b "streamtyped" <system version 1000 as a compact integer>
//   <type string "@"> <new object> <class chain NSColor v0 -> NSObject v0 -> nil>
//   <type string "c"> <colour kind byte>
//   <type string "ffff" or "ff"> <components as compact floats>
//   <end of object>
// Every string here appears for the first time, so each one is written in full (tag "new" and
// its length) and never as a back reference.
constexpr quint8 kStreamerVersion = 4;
constexpr QByteArrayView kSignature = "streamtyped";
constexpr qint64 kSystemVersion = 1000;

// Head bytes. Signed values -128..-111 (0x80..0x91) are reserved for tags; every other byte
// value is a one-byte integer.
constexpr quint8 kTagInteger2 = 0x81;
constexpr quint8 kTagInteger4 = 0x82;
constexpr quint8 kTagFloat = 0x83;
constexpr quint8 kTagNew = 0x84;
constexpr quint8 kTagNil = 0x85;
constexpr quint8 kTagEndOfObject = 0x86;
constexpr qint64 kFirstTag = -128;
constexpr qint64 kLastTag = -111;

constexpr QByteArrayView kObjectType = "@";
constexpr QByteArrayView kColorClass = "NSColor";
constexpr QByteArrayView kRootClass = "NSObject";
constexpr QByteArrayView kKindType = "c";
constexpr QByteArrayView kRgbaTypes = "ffff";
constexpr QByteArrayView kWhiteAlphaTypes = "ff";

// The colour kinds of the archived colour; the numbers are stored in the stream.
enum class ColorKind : quint8 {
    CalibratedRGB = 1,
    DeviceRGB = 2,
    CalibratedWhite = 3,
    DeviceWhite = 4,
};

ColorKind kindOf(ColorSpace space)
{
    switch (space) {
    case ColorSpace::DeviceRGB:
        return ColorKind::DeviceRGB;
    case ColorSpace::CalibratedWhite:
        return ColorKind::CalibratedWhite;
    case ColorSpace::DeviceWhite:
        return ColorKind::DeviceWhite;
    case ColorSpace::CalibratedRGB:
    case ColorSpace::SRGB:
    case ColorSpace::GenericRGB:
        break;
    }
    return ColorKind::CalibratedRGB;
}

std::optional<ColorSpace> spaceOf(quint8 kind)
{
    switch (ColorKind(kind)) {
    case ColorKind::CalibratedRGB:
        return ColorSpace::CalibratedRGB;
    case ColorKind::DeviceRGB:
        return ColorSpace::DeviceRGB;
    case ColorKind::CalibratedWhite:
        return ColorSpace::CalibratedWhite;
    case ColorKind::DeviceWhite:
        return ColorSpace::DeviceWhite;
    }
    return std::nullopt;
}

bool isWhiteKind(ColorSpace space)
{
    return space == ColorSpace::CalibratedWhite || space == ColorSpace::DeviceWhite;
}

// A component as stored: in [0, 1], never NaN, so the reader takes back whatever we write.
float storedComponent(double v)
{
    if (std::isnan(v))
        return 0.0f;
    return float(std::clamp(v, 0.0, 1.0));
}

class Writer {
public:
    void byte(quint8 b) { m_data.append(char(b)); }

    // The archiver's compact integer: one byte when it cannot be mistaken for a tag, else a
    // tag and two or four little-endian bytes.
    void integer(qint64 v)
    {
        if (v >= -128 && v <= 127 && (v < kFirstTag || v > kLastTag)) {
            byte(quint8(qint8(v)));
        } else if (v >= std::numeric_limits<qint16>::min() &&
                   v <= std::numeric_limits<qint16>::max()) {
            byte(kTagInteger2);
            littleEndian(quint16(qint16(v)));
        } else {
            byte(kTagInteger4);
            littleEndian(quint32(qint32(v)));
        }
    }

    // A string seen for the first time: "new", then its length and bytes.
    void newString(QByteArrayView s)
    {
        byte(kTagNew);
        integer(s.size());
        m_data.append(s);
    }

    void newClass(QByteArrayView name)
    {
        byte(kTagNew);
        newString(name);
        integer(0); // class version
    }

    // A float that holds a whole number goes out as a compact integer, the way the archiver
    // writes 0 and 1; anything else is tagged and stored as four little-endian bytes.
    void component(float f)
    {
        if (std::trunc(f) == f) {
            integer(qint64(f));
            return;
        }
        quint32 bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        byte(kTagFloat);
        littleEndian(bits);
    }

    QByteArray take() { return std::move(m_data); }

private:
    template <typename T> void littleEndian(T v)
    {
        char buffer[sizeof(T)];
        qToLittleEndian(v, buffer);
        m_data.append(buffer, sizeof(T));
    }

    QByteArray m_data;
};

// Reads the stream front to back. Every read checks the bytes left first, and nothing is ever
// copied or allocated, so a hostile length only makes a comparison fail.
class Reader {
public:
    explicit Reader(QByteArrayView data) : m_data(data) {}

    bool atEnd() const { return m_pos == m_data.size(); }

    std::optional<quint8> byte()
    {
        if (m_pos >= m_data.size())
            return std::nullopt;
        return quint8(m_data[m_pos++]);
    }

    std::optional<QByteArrayView> bytes(qint64 count)
    {
        if (count < 0 || count > m_data.size() - m_pos)
            return std::nullopt;
        const QByteArrayView view = m_data.sliced(m_pos, count);
        m_pos += count;
        return view;
    }

    bool expectByte(quint8 expected) { return byte() == expected; }

    // A compact integer; `head` is its first byte when the caller has already read it.
    std::optional<qint64> integer(std::optional<quint8> head = std::nullopt)
    {
        if (!head)
            head = byte();
        if (!head)
            return std::nullopt;
        // The byte read as a signed one (two's complement), without a signed char in between.
        const qint64 value = *head >= 0x80 ? qint64(*head) - 0x100 : qint64(*head);
        if (value < kFirstTag || value > kLastTag)
            return value;
        if (*head == kTagInteger2)
            return littleEndian<qint16>();
        if (*head == kTagInteger4)
            return littleEndian<qint32>();
        return std::nullopt;
    }

    // A string written in full; a back reference or nil cannot occur in a lone colour.
    bool expectNewString(QByteArrayView expected)
    {
        if (!expectByte(kTagNew))
            return false;
        const std::optional<qint64> length = integer();
        if (length != expected.size())
            return false;
        return bytes(*length) == expected;
    }

    bool expectNewClass(QByteArrayView name)
    {
        return expectByte(kTagNew) && expectNewString(name) && integer() == 0;
    }

    // A component: a tagged float or a compact integer. Non-finite values are refused.
    std::optional<float> component()
    {
        const std::optional<quint8> head = byte();
        if (!head)
            return std::nullopt;
        if (*head != kTagFloat) {
            const std::optional<qint64> whole = integer(head);
            if (!whole)
                return std::nullopt;
            return float(*whole);
        }
        const std::optional<quint32> bits = littleEndian<quint32>();
        if (!bits)
            return std::nullopt;
        float f = 0;
        std::memcpy(&f, &*bits, sizeof f);
        if (!std::isfinite(f))
            return std::nullopt;
        return f;
    }

private:
    template <typename T> std::optional<T> littleEndian()
    {
        const std::optional<QByteArrayView> raw = bytes(sizeof(T));
        if (!raw)
            return std::nullopt;
        return qFromLittleEndian<T>(raw->data());
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

bool readHeader(Reader& r)
{
    // The system version is not checked: it names the writing system, not the layout of the
    // colour, which is pinned down by the class version below.
    return r.expectByte(kStreamerVersion) && r.expectByte(quint8(kSignature.size())) &&
           r.bytes(kSignature.size()) == kSignature && r.integer().has_value();
}

bool readClassChain(Reader& r)
{
    return r.expectNewString(kObjectType) && r.expectByte(kTagNew) &&
           r.expectNewClass(kColorClass) && r.expectNewClass(kRootClass) && r.expectByte(kTagNil);
}

} // namespace

QByteArray encode(const Color& c)
{
    Writer w;
    w.byte(kStreamerVersion);
    w.byte(quint8(kSignature.size()));
    for (const char ch : kSignature)
        w.byte(quint8(ch));
    w.integer(kSystemVersion);

    w.newString(kObjectType);
    w.byte(kTagNew);
    w.newClass(kColorClass);
    w.newClass(kRootClass);
    w.byte(kTagNil);

    w.newString(kKindType);
    w.byte(quint8(kindOf(c.space)));
    if (isWhiteKind(c.space)) {
        w.newString(kWhiteAlphaTypes);
        w.component(storedComponent(c.whiteLevel()));
    } else {
        w.newString(kRgbaTypes);
        w.component(storedComponent(c.red));
        w.component(storedComponent(c.green));
        w.component(storedComponent(c.blue));
    }
    w.component(storedComponent(c.alpha));
    w.byte(kTagEndOfObject);
    return w.take();
}

std::optional<Color> decode(const QByteArray& data)
{
    Reader r(data);
    if (!readHeader(r) || !readClassChain(r) || !r.expectNewString(kKindType))
        return std::nullopt;
    const std::optional<quint8> kind = r.byte();
    const std::optional<ColorSpace> space = kind ? spaceOf(*kind) : std::nullopt;
    if (!space)
        return std::nullopt;

    const bool white = isWhiteKind(*space);
    if (!r.expectNewString(white ? kWhiteAlphaTypes : kRgbaTypes))
        return std::nullopt;
    float values[4] = {};
    const int count = white ? 2 : 4;
    for (int i = 0; i < count; ++i) {
        const std::optional<float> v = r.component();
        if (!v)
            return std::nullopt;
        values[i] = std::clamp(*v, 0.0f, 1.0f);
    }
    if (!r.expectByte(kTagEndOfObject) || !r.atEnd())
        return std::nullopt;

    if (white)
        return Color::white(values[0], values[1], *space);
    return Color::rgb(values[0], values[1], values[2], values[3], *space);
}

} // namespace scrivlet::LegacyColorCodec
