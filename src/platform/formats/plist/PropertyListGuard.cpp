// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/plist/PropertyListGuard.h"

#include "platform/formats/plist/PropertyList.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace scrivlet::PropertyListGuard {

namespace {

// ---- XML: nesting depth, counted on the raw text ----

bool startsWith(const QByteArray& b, qsizetype at, const char* s)
{
    const auto n = qsizetype(std::strlen(s));
    return at + n <= b.size() && std::memcmp(b.constData() + at, s, size_t(n)) == 0;
}

// Skips from `at` past the next `end`, or to the end of the text.
qsizetype skipPast(const QByteArray& b, qsizetype at, const char* end)
{
    const qsizetype found = b.indexOf(end, at);
    return found < 0 ? b.size() : found + qsizetype(std::strlen(end));
}

bool isTagEnd(const QByteArray& b, qsizetype at)
{
    if (at >= b.size())
        return false;
    const char c = b[at];
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// libplist keeps strings as C strings and aborts (an assertion) when asked for one whose length
// disagrees with its first NUL, so no list with a NUL inside a string may reach it. XML allows no
// NUL character anywhere; binary strings are checked one by one.
const QString kNulInString = QStringLiteral("a string in it contains a NUL character");

bool hasNul(const char* p, qint64 bytes, bool utf16)
{
    if (!utf16)
        return std::memchr(p, 0, size_t(bytes)) != nullptr;
    for (qint64 i = 0; i + 1 < bytes; i += 2)
        if (p[i] == 0 && p[i + 1] == 0)
            return true;
    return false;
}

// The deepest array/dict nesting of an XML list.
int xmlDepth(const QByteArray& b)
{
    int depth = 0;
    int deepest = 0;
    qsizetype i = 0;
    while ((i = b.indexOf('<', i)) >= 0) {
        if (startsWith(b, i, "<!--")) {
            i = skipPast(b, i + 4, "-->");
        } else if (startsWith(b, i, "<![CDATA[")) {
            i = skipPast(b, i + 9, "]]>");
        } else if (startsWith(b, i, "<?")) {
            i = skipPast(b, i + 2, "?>");
        } else if (startsWith(b, i, "</")) {
            const qsizetype name = i + 2;
            if ((startsWith(b, name, "array") && isTagEnd(b, name + 5)) ||
                (startsWith(b, name, "dict") && isTagEnd(b, name + 4)))
                depth = std::max(0, depth - 1);
            i = name;
        } else {
            const qsizetype name = i + 1;
            const bool container = (startsWith(b, name, "array") && isTagEnd(b, name + 5)) ||
                                   (startsWith(b, name, "dict") && isTagEnd(b, name + 4));
            const qsizetype close = b.indexOf('>', name);
            if (close < 0)
                break;
            if (container && b[close - 1] != '/')
                deepest = std::max(deepest, ++depth);
            i = close + 1;
        }
    }
    return deepest;
}

// ---- Binary: depth, cycles and expanded size, measured on the object table ----

quint64 readBigEndian(const char* p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(p[i]);
    return v;
}

class BinaryScan {
public:
    BinaryScan(const QByteArray& bytes, const Limits& limits)
        : m_b(bytes), m_limits(limits), m_over(quint64(limits.maxExpandedBytes) + 1)
    {
    }

    // Empty when the list is safe to hand to libplist, otherwise the reason it is not.
    QString check();

private:
    static constexpr quint8 kUnvisited = 0xFF;
    static constexpr quint8 kOnPath = 0xFE;

    // One object on the path from the root: where its references are, how many it has been
    // through, and its height and expanded cost so far.
    struct Frame {
        quint64 index = 0;
        bool container = false;
        qint64 refsAt = 0;
        quint64 refCount = 0;
        quint64 nextRef = 0;
        quint8 height = 0;
        quint64 cost = 0;
    };

    QString readTrailer();
    QString readObject(quint64 index, Frame& out) const;
    bool readLength(qint64& at, quint8 low, quint64& out) const;
    QString enter(quint64 index);
    void finishTop();
    quint64 ref(const Frame& f, quint64 i) const
    {
        return readBigEndian(m_b.constData() + f.refsAt + qint64(i) * m_refSize, m_refSize);
    }

    const QByteArray& m_b;
    const Limits m_limits;
    // Costs are kept saturated just above the limit.
    const quint64 m_over;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_top = 0;
    qint64 m_tableAt = 0;
    qint64 m_objectsEnd = 0;
    // Per object: its height once finished, or unvisited / on the path. Saturated costs fit 32
    // bits.
    std::vector<quint8> m_height;
    std::vector<quint32> m_cost;
    std::vector<Frame> m_path;
};

QString BinaryScan::readTrailer()
{
    constexpr qint64 kHeader = 8;
    constexpr qint64 kTrailer = 32;
    if (m_b.size() < kHeader + kTrailer + 2)
        return QStringLiteral("the binary property list is truncated");
    const char* t = m_b.constData() + m_b.size() - kTrailer;
    m_offsetSize = quint8(t[6]);
    m_refSize = quint8(t[7]);
    m_count = readBigEndian(t + 8, 8);
    m_top = readBigEndian(t + 16, 8);
    const quint64 tableAt = readBigEndian(t + 24, 8);
    m_objectsEnd = m_b.size() - kTrailer;
    // Writers pick the fewest bytes that hold the largest offset or reference: libplist writes
    // three-byte offsets for lists between 64 KiB and 16 MiB.
    const auto validSize = [](int s) { return s >= 1 && s <= 8; };
    if (!validSize(m_offsetSize) || !validSize(m_refSize) || m_count == 0 || m_top >= m_count ||
        tableAt < quint64(kHeader) || tableAt >= quint64(m_objectsEnd) ||
        m_count > (quint64(m_objectsEnd) - tableAt) / quint64(m_offsetSize))
        return QStringLiteral("the binary property list is truncated or its offset table is "
                              "damaged");
    m_tableAt = qint64(tableAt);
    return {};
}

// A length: the marker's low nibble, or 0xF followed by an integer object.
bool BinaryScan::readLength(qint64& at, quint8 low, quint64& out) const
{
    if (low != 0xF) {
        out = low;
        return true;
    }
    if (at >= m_objectsEnd)
        return false;
    const quint8 marker = quint8(m_b[at]);
    const int size = 1 << (marker & 0xF);
    if ((marker >> 4) != 0x1 || size > 8 || at + 1 + size > m_objectsEnd)
        return false;
    out = readBigEndian(m_b.constData() + at + 1, size);
    at += 1 + size;
    return true;
}

QString BinaryScan::readObject(quint64 index, Frame& out) const
{
    // Made only when needed: a large list has millions of objects.
    const auto damaged = [index] {
        return QStringLiteral("object %1 of the binary property list is damaged").arg(index);
    };
    const quint64 offset =
        readBigEndian(m_b.constData() + m_tableAt + qint64(index) * m_offsetSize, m_offsetSize);
    if (offset < 8 || offset >= quint64(m_objectsEnd))
        return damaged();
    qint64 at = qint64(offset);
    const quint8 marker = quint8(m_b[at++]);
    const quint8 type = marker >> 4;
    const quint8 low = marker & 0xF;
    quint64 bytes = 0; // what follows the marker and length, checked against the end below
    quint64 count = 0;
    out.index = index;
    out.cost = m_limits.nodeCost;
    switch (type) {
    case 0x0: // null, false, true, fill
        if (low != 0x0 && low != 0x8 && low != 0x9 && low != 0xF)
            return damaged();
        break;
    case 0x1: // integer of 2^low bytes
    case 0x2: // real
        if (low > 4)
            return damaged();
        bytes = 1u << low;
        break;
    case 0x3: // date
        bytes = 8;
        break;
    case 0x8: // UID
        bytes = low + 1u;
        break;
    case 0x4: // data
    case 0x5: // ASCII string
    case 0x6: // UTF-16 string
        if (!readLength(at, low, count) || count > quint64(m_objectsEnd - at))
            return damaged();
        bytes = type == 0x6 ? count * 2 : count;
        // UTF-16 text becomes up to three UTF-8 bytes per unit.
        out.cost += type == 0x6 ? count * 3 : count;
        break;
    case 0xA: // array
    case 0xC: // set
    case 0xD: // dict: the key references, then the value references
        if (!readLength(at, low, count) || count > quint64(m_objectsEnd - at))
            return damaged();
        out.container = true;
        out.height = 1;
        out.refCount = type == 0xD ? count * 2 : count;
        bytes = out.refCount * quint64(m_refSize);
        break;
    default:
        return QStringLiteral("object %1 of the binary property list has an unknown type")
            .arg(index);
    }
    if (bytes > quint64(m_objectsEnd - at))
        return damaged();
    if ((type == 0x5 || type == 0x6) && hasNul(m_b.constData() + at, qint64(bytes), type == 0x6))
        return kNulInString;
    out.refsAt = at;
    return {};
}

QString BinaryScan::enter(quint64 index)
{
    Frame f;
    if (QString error = readObject(index, f); !error.isEmpty())
        return error;
    // The containers already on the path plus this one.
    if (f.container && m_path.size() + 1 > size_t(m_limits.maxDepth))
        return QStringLiteral("it nests deeper than %1 levels").arg(m_limits.maxDepth);
    m_height[size_t(index)] = kOnPath;
    m_path.push_back(f);
    return {};
}

// Records the finished top object and adds it to its parent.
void BinaryScan::finishTop()
{
    const Frame done = m_path.back();
    m_path.pop_back();
    m_height[size_t(done.index)] = done.height;
    m_cost[size_t(done.index)] = quint32(std::min(done.cost, m_over));
    if (m_path.empty())
        return;
    Frame& parent = m_path.back();
    parent.height = std::max<quint8>(parent.height, quint8(done.height + 1));
    parent.cost = std::min(parent.cost + done.cost, m_over);
}

QString BinaryScan::check()
{
    if (QString error = readTrailer(); !error.isEmpty())
        return error;
    m_height.assign(size_t(m_count), kUnvisited);
    m_cost.assign(size_t(m_count), 0);
    if (QString error = enter(m_top); !error.isEmpty())
        return error;
    while (!m_path.empty()) {
        Frame& top = m_path.back();
        if (top.cost >= m_over)
            return QStringLiteral("it expands to more than %1 MiB")
                .arg(m_limits.maxExpandedBytes >> 20);
        if (top.nextRef == top.refCount) {
            finishTop();
            continue;
        }
        const quint64 child = ref(top, top.nextRef++);
        if (child >= m_count)
            return QStringLiteral("the binary property list refers to a missing object");
        const quint8 h = m_height[size_t(child)];
        if (h == kOnPath)
            return QStringLiteral("the binary property list contains itself");
        if (h == kUnvisited) {
            if (QString error = enter(child); !error.isEmpty())
                return error;
            continue;
        }
        // A shared object already measured: its height counts from here.
        if (m_path.size() + h > size_t(m_limits.maxDepth))
            return QStringLiteral("it nests deeper than %1 levels").arg(m_limits.maxDepth);
        top.height = std::max<quint8>(top.height, quint8(h + 1));
        top.cost = std::min(top.cost + m_cost[size_t(child)], m_over);
    }
    return {};
}

} // namespace

Limits settingsLimits()
{
    return {PropertyList::kMaxBytes, PropertyList::kMaxDepth, PropertyList::kMaxExpandedBytes,
            PropertyList::kNodeCost};
}

QString check(const QByteArray& bytes, const Limits& limits)
{
    if (bytes.size() > limits.maxBytes)
        return QStringLiteral("it is larger than %1 MiB").arg(limits.maxBytes >> 20);
    if (bytes.startsWith("bplist"))
        return BinaryScan(bytes, limits).check();
    if (bytes.contains('\0'))
        return kNulInString;
    if (xmlDepth(bytes) > limits.maxDepth)
        return QStringLiteral("it nests deeper than %1 levels").arg(limits.maxDepth);
    return {};
}

QString check(const QByteArray& bytes)
{
    return check(bytes, settingsLimits());
}

} // namespace scrivlet::PropertyListGuard
