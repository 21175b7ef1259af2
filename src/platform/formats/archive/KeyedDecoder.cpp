// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/archive/KeyedDecoder.h"

#include "platform/formats/archive/ArchivedValue.h"
#include "platform/formats/archive/KeyedUnarchiver.h"
#include "platform/formats/plist/PlistNodes.h"

#include <plist/plist.h>

#include <cmath>
#include <limits>

namespace scrivlet {

// Keeps a raw pointer to the unarchiver and a node borrowed from the tree it owns, so a decoder
// must not outlive its unarchiver; `index` is the object's UID, and the unarchiver's top() passes
// 0 with an empty class name.
KeyedDecoder::KeyedDecoder(KeyedUnarchiver* archive, void* dict, quint64 index, QString className)
    : m_archive(archive), m_dict(dict), m_index(index), m_className(std::move(className))
{
}

QString KeyedDecoder::where(const QString& key) const
{
    // An empty class name marks the archive's top. Any other object reads like "\"points\" of
    // NSArray (object 7)" for key "points", class NSArray and index 7.
    if (m_className.isEmpty())
        return QStringLiteral("\"%1\" of the archive's top").arg(key);
    return QStringLiteral("\"%1\" of %2 (object %3)").arg(key, m_className).arg(m_index);
}

bool KeyedDecoder::contains(const QString& key) const
{
    // Unlike item(), this ignores the failure state and only asks whether the key is present, so a
    // key whose value refers to the null object still counts as contained.
    return plist_dict_get_item(m_dict, key.toUtf8().constData()) != nullptr;
}

bool KeyedDecoder::failed() const
{
    return m_archive->failed();
}

QString KeyedDecoder::error() const
{
    return m_archive->error();
}

void* KeyedDecoder::item(const QString& key) const
{
    // After the first failure every decode finds nothing and answers nullopt without recording
    // more, so error() keeps the first reason.
    if (m_archive->failed())
        return nullptr;
    return plist_dict_get_item(m_dict, key.toUtf8().constData());
}

std::optional<bool> KeyedDecoder::decodeBool(const QString& key) const
{
    const plist_t node = item(key);
    if (!node)
        return std::nullopt;
    // Writers differ: a boolean may also be stored as an integer, and any nonzero integer reads as
    // true (2 gives true).
    if (plist_get_node_type(node) == PLIST_BOOLEAN) {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return b != 0;
    }
    if (plist_get_node_type(node) == PLIST_UINT) {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return u != 0;
    }
    m_archive->fail(where(key) + QStringLiteral(" is not a boolean"));
    return std::nullopt;
}

std::optional<qint64> KeyedDecoder::decodeInt(const QString& key, qint64 min, qint64 max) const
{
    const plist_t node = item(key);
    if (!node)
        return std::nullopt;
    // The inline node is wrapped directly with UID 0, since it is not an entry of "$objects"; the
    // range check and the integral-real handling happen in toInt().
    return ArchivedValue(m_archive, node, 0, where(key), -1).toInt(min, max);
}

std::optional<double> KeyedDecoder::inlineNumber(const QString& key) const
{
    const plist_t node = item(key);
    if (!node)
        return std::nullopt;
    if (plist_get_node_type(node) == PLIST_REAL) {
        double d = 0;
        plist_get_real_val(node, &d);
        return d;
    }
    // The unsigned node value is reinterpreted as signed before widening, so an all-ones pattern
    // reads as -1 and then -1.0. Magnitudes past 2^53 lose precision in the double.
    if (plist_get_node_type(node) == PLIST_UINT) {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return double(qint64(u));
    }
    m_archive->fail(where(key) + QStringLiteral(" is not a number"));
    return std::nullopt;
}

std::optional<double> KeyedDecoder::decodeDouble(const QString& key, NumberRange range) const
{
    const auto d = inlineNumber(key);
    if (!d)
        return std::nullopt;
    // Checked before the range, so NaN and infinities get their own message instead of an
    // out-of-range one.
    if (!std::isfinite(*d)) {
        m_archive->fail(where(key) + QStringLiteral(" is not a finite number"));
        return std::nullopt;
    }
    if (!range.contains(*d)) {
        m_archive->fail(where(key) + QStringLiteral(" is out of range (%1)").arg(*d));
        return std::nullopt;
    }
    return d;
}

std::optional<float> KeyedDecoder::decodeFloat(const QString& key, NumberRange range) const
{
    const auto d = decodeDouble(key, range);
    if (!d)
        return std::nullopt;
    // The caller's range may be wider than a float holds: 1e39 passes a range up to 1e40 but
    // exceeds float's maximum (about 3.4e38), and fails here instead of narrowing to infinity.
    if (std::abs(*d) > double(std::numeric_limits<float>::max())) {
        m_archive->fail(where(key) + QStringLiteral(" is out of range (%1)").arg(*d));
        return std::nullopt;
    }
    return float(*d);
}

std::optional<ArchivedValue> KeyedDecoder::decodeValue(const QString& key) const
{
    const plist_t node = item(key);
    if (!node)
        return std::nullopt;
    // Each reference followed is charged to the unarchiver's lookup budget, so an archive that
    // refers to a shared object over and over fails instead of being walked without end.
    if (const auto uid = PlistNodes::uidOf(node)) {
        if (!m_archive->spend())
            return std::nullopt;
        // object() gives nullptr for UID 0, the null entry. References that open() accepted all
        // point inside "$objects", because checkGraph() follows every one reachable from the top.
        return ArchivedValue(m_archive, m_archive->object(*uid), *uid, where(key), -1);
    }
    // Writers always refer to objects, but a plain value stored in place is still readable; a
    // container in place is not an object of the format.
    const plist_type type = plist_get_node_type(node);
    if (type == PLIST_DICT || type == PLIST_ARRAY) {
        m_archive->fail(where(key) + QStringLiteral(" is not a reference to an object"));
        return std::nullopt;
    }
    // A plain value stored in place is wrapped with UID 0, like the inline reads above.
    return ArchivedValue(m_archive, node, 0, where(key), -1);
}

std::optional<QString> KeyedDecoder::decodeString(const QString& key, qsizetype maxLength) const
{
    const auto v = decodeValue(key);
    // The string, data, number, point and object readers all go through decodeValue(), so they
    // share its rules on absent keys, the lookup budget and in-place containers.
    return v ? v->toString(maxLength) : std::nullopt;
}

std::optional<QByteArray> KeyedDecoder::decodeData(const QString& key, qsizetype maxBytes) const
{
    const auto v = decodeValue(key);
    return v ? v->toData(maxBytes) : std::nullopt;
}

std::optional<Value> KeyedDecoder::decodeNumber(const QString& key, NumberRange range) const
{
    const auto v = decodeValue(key);
    return v ? v->toNumber(range) : std::nullopt;
}

std::optional<Point> KeyedDecoder::decodePoint(const QString& key, NumberRange range) const
{
    const auto v = decodeValue(key);
    return v ? v->toPoint(range) : std::nullopt;
}

std::vector<std::optional<Point>>
KeyedDecoder::decodePointSlots(const QString& key, qsizetype slotCount, NumberRange range) const
{
    const auto v = decodeValue(key);
    const auto items = v ? v->entries(slotCount, true) : std::nullopt;
    // An absent key, a failed lookup or a value that is not an array all give an empty vector,
    // with no slots.
    if (!items)
        return {};
    std::vector<std::optional<Point>> out;
    out.reserve(items->size());
    for (const ArchivedValue& entry : *items) {
        // A slot is left empty only for an entry that is not a point. A point whose coordinates
        // are out of range fails the archive, and the check after each entry makes sure no partial
        // result is returned.
        out.push_back(entry.isPoint() ? entry.toPoint(range) : std::nullopt);
        if (m_archive->failed())
            return {};
    }
    return out;
}

std::optional<std::vector<Point>> KeyedDecoder::decodePoints(const QString& key, qsizetype maxCount,
                                                             NumberRange range) const
{
    const auto v = decodeValue(key);
    const auto items = v ? v->toArray(maxCount) : std::nullopt;
    if (!items)
        return std::nullopt;
    std::vector<Point> out;
    out.reserve(items->size());
    for (const ArchivedValue& entry : *items) {
        // Stricter than decodePointSlots(): any entry that is not a point fails the whole read,
        // and entry.fail() names that entry in the message.
        if (!entry.isPoint()) {
            entry.fail(QStringLiteral("is not a point value"));
            return std::nullopt;
        }
        const auto p = entry.toPoint(range);
        if (!p)
            return std::nullopt;
        out.push_back(*p);
    }
    return out;
}

std::optional<KeyedDecoder> KeyedDecoder::decodeObject(const QString& key,
                                                       const QStringList& allowed) const
{
    const auto v = decodeValue(key);
    return v ? v->toObject(allowed) : std::nullopt;
}

std::optional<KeyedDecoder> KeyedDecoder::decodeObjectOfAnyClass(const QString& key) const
{
    const auto v = decodeValue(key);
    return v ? v->toObjectOfAnyClass() : std::nullopt;
}

std::optional<std::vector<KeyedDecoder>> KeyedDecoder::decodeObjects(const QString& key,
                                                                     const QStringList& allowed,
                                                                     qsizetype maxCount) const
{
    const auto v = decodeValue(key);
    const auto items = v ? v->toArray(maxCount) : std::nullopt;
    if (!items)
        return std::nullopt;
    std::vector<KeyedDecoder> out;
    out.reserve(items->size());
    for (const ArchivedValue& entry : *items) {
        // Rejected here because the result has no empty slot to hold a nil entry.
        if (entry.isNil()) {
            entry.fail(QStringLiteral("is nil"));
            return std::nullopt;
        }
        auto object = entry.toObject(allowed);
        if (!object)
            return std::nullopt;
        out.push_back(std::move(*object));
    }
    return out;
}

std::optional<std::vector<ArchivedValue>> KeyedDecoder::decodeArray(const QString& key,
                                                                    qsizetype maxCount) const
{
    const auto v = decodeValue(key);
    return v ? v->toArray(maxCount) : std::nullopt;
}

} // namespace scrivlet
