// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/archive/ArchivedValue.h"

#include "platform/formats/archive/ArchiveFormat.h"
#include "platform/formats/archive/KeyedUnarchiver.h"
#include "platform/formats/archive/PointText.h"
#include "platform/formats/plist/PlistNodes.h"

#include <plist/plist.h>

#include <cmath>

namespace scrivlet {

namespace AF = ArchiveFormat;
using PlistNodes::isType;
using PlistNodes::stringBytes;
using PlistNodes::stringOf;

namespace {

// Class names are identifiers; anything longer is damage, not a class.
constexpr uint64_t kMaxClassNameBytes = 256;

// Both the plain and the mutable class names are accepted, since an archive may record a value
// under either.
const QStringList kStringClasses{AF::kNSString, AF::kNSMutableString};
const QStringList kDataClasses{AF::kNSData, AF::kNSMutableData};
const QStringList kArrayClasses{AF::kNSArray, AF::kNSMutableArray};
const QStringList kValueClasses{AF::kNSValue};

} // namespace

ArchivedValue::ArchivedValue(KeyedUnarchiver* archive, void* node, quint64 index, QString where,
                             qint64 entry)
    : m_archive(archive), m_node(node), m_index(index), m_where(std::move(where)), m_entry(entry)
{
}

QString ArchivedValue::describe() const
{
    // A key's value is named by `where` alone, while an array entry also gets its position, as
    // "entry 3 of …".
    if (m_entry < 0)
        return m_where;
    return QStringLiteral("entry %1 of %2").arg(m_entry).arg(m_where);
}

bool ArchivedValue::fail(const QString& what) const
{
    // The message goes to the unarchiver with this value's name in front, and its answer is
    // returned, so callers can return fail(...) directly.
    return m_archive->fail(describe() + u' ' + what);
}

ArchivedValue::Kind ArchivedValue::kind() const
{
    if (!m_node)
        return Kind::Nil;
    // Any node type not listed here, such as an array or a date, is Other, which every to...()
    // reader rejects.
    switch (plist_get_node_type(m_node)) {
    case PLIST_BOOLEAN:
        return Kind::Bool;
    case PLIST_UINT:
        return Kind::Integer;
    case PLIST_REAL:
        return Kind::Real;
    case PLIST_STRING:
        return Kind::String;
    case PLIST_DATA:
        return Kind::Data;
    case PLIST_DICT:
        return Kind::Object;
    default:
        return Kind::Other;
    }
}

// The class name of a coded object, or nullopt when it has no readable class description.
std::optional<QString> ArchivedValue::readClassName() const
{
    // The value must be a dictionary whose "$class" refers to another dictionary with a class name
    // of 1 to 256 bytes. Any break in that chain gives nullopt.
    if (!isType(m_node, PLIST_DICT))
        return std::nullopt;
    const auto uid =
        PlistNodes::uidOf(plist_dict_get_item(m_node, AF::kClassKey.toUtf8().constData()));
    if (!uid)
        return std::nullopt;
    const plist_t description = m_archive->object(*uid);
    if (!isType(description, PLIST_DICT))
        return std::nullopt;
    const plist_t name = plist_dict_get_item(description, AF::kClassNameKey.toUtf8().constData());
    if (!isType(name, PLIST_STRING) || stringBytes(name) == 0 ||
        stringBytes(name) > kMaxClassNameBytes)
        return std::nullopt;
    return stringOf(name);
}

QString ArchivedValue::className() const
{
    // A damaged class gives an empty name here and records nothing, so the name can be looked at
    // without failing the read.
    return readClassName().value_or(QString());
}

std::optional<QString> ArchivedValue::checkedClassName() const
{
    // Each class lookup first goes through spend(). When that refuses, nullopt comes back with no
    // message added here, but a missing class records a failure.
    if (!m_archive->spend())
        return std::nullopt;
    auto name = readClassName();
    if (!name)
        fail(QStringLiteral("has no readable class"));
    return name;
}

bool ArchivedValue::isObjectOf(const QStringList& classes) const
{
    if (kind() != Kind::Object)
        return false;
    // Uses the checked name, so an object without a readable class fails the read instead of just
    // not matching.
    const auto name = checkedClassName();
    return name && classes.contains(*name);
}

void* ArchivedValue::member(const QString& key) const
{
    const plist_t node = plist_dict_get_item(m_node, key.toUtf8().constData());
    // A member may sit inline or be a reference into "$objects". A reference is followed and
    // charged through spend(), while an inline value, or nullptr for a missing key, is returned as
    // it is.
    if (const auto uid = PlistNodes::uidOf(node))
        return m_archive->spend() ? m_archive->object(*uid) : nullptr;
    return node;
}

bool ArchivedValue::isPoint() const
{
    if (!isObjectOf(kValueClasses))
        return false;
    const plist_t kindNode = plist_dict_get_item(m_node, AF::kValueKindKey.toUtf8().constData());
    // valueKind stays 0 when "NS.special" is missing or not an integer, so such an NSValue is not
    // taken for a point.
    uint64_t valueKind = 0;
    if (isType(kindNode, PLIST_UINT))
        plist_get_uint_val(kindNode, &valueKind);
    return valueKind == uint64_t(AF::kPointValueKind);
}

std::optional<qint64> ArchivedValue::toInt(qint64 min, qint64 max) const
{
    qint64 value = 0;
    switch (kind()) {
    case Kind::Nil:
        return std::nullopt;
    case Kind::Integer: {
        uint64_t u = 0;
        plist_get_uint_val(m_node, &u);
        value = qint64(u);
        break;
    }
    case Kind::Real: {
        double d = 0;
        plist_get_real_val(m_node, &d);
        // 2^63 itself is out of qint64's range, so the bound is exclusive.
        if (!std::isfinite(d) || d != std::trunc(d) || std::abs(d) >= 9223372036854775808.0) {
            fail(QStringLiteral("is not an integer"));
            return std::nullopt;
        }
        // By now d is whole and in range: 42.0 gives 42, while 42.5 or infinity was refused above.
        value = qint64(d);
        break;
    }
    default:
        fail(QStringLiteral("is not an integer"));
        return std::nullopt;
    }
    // Both bounds are inclusive. Nil never gets this far, because it gives nullopt without a
    // failure.
    if (value < min || value > max) {
        fail(QStringLiteral("is out of range (%1)").arg(value));
        return std::nullopt;
    }
    return value;
}

std::optional<Value> ArchivedValue::toNumber(NumberRange range) const
{
    // Unlike toInt(), an integer stays an integer and a real stays a real in the Value; only the
    // checks below read it as a double.
    Value value;
    switch (kind()) {
    case Kind::Nil:
        return std::nullopt;
    case Kind::Integer: {
        uint64_t u = 0;
        plist_get_uint_val(m_node, &u);
        value = Value(qint64(u));
        break;
    }
    case Kind::Real: {
        double d = 0;
        plist_get_real_val(m_node, &d);
        value = Value(d);
        break;
    }
    default:
        fail(QStringLiteral("is not a number"));
        return std::nullopt;
    }
    if (!std::isfinite(value.toDouble())) {
        fail(QStringLiteral("is not a finite number"));
        return std::nullopt;
    }
    // Finiteness is tested first, so NaN or infinity is reported as not finite before the range is
    // asked.
    if (!range.contains(value.toDouble())) {
        fail(QStringLiteral("is out of range (%1)").arg(value.toDouble()));
        return std::nullopt;
    }
    return value;
}

std::optional<QString> ArchivedValue::toString(qsizetype maxLength) const
{
    if (isNil())
        return std::nullopt;
    // A string is either inline or an NSString object holding its text under "NS.string". Both end
    // as a list string node here.
    plist_t node = m_node;
    if (kind() == Kind::Object && isObjectOf(kStringClasses))
        node = member(AF::kStringKey);
    if (!isType(node, PLIST_STRING)) {
        fail(QStringLiteral("is not a string"));
        return std::nullopt;
    }
    // UTF-8 takes at most three bytes per UTF-16 unit, so this bounds the conversion first.
    if (stringBytes(node) > uint64_t(maxLength) * 3) {
        fail(QStringLiteral("is longer than %1 characters").arg(maxLength));
        return std::nullopt;
    }
    QString s = stringOf(node);
    // This counts UTF-16 units. With maxLength 10, 30 bytes of ASCII pass the byte test above but
    // give 30 characters and fail here.
    if (s.size() > maxLength) {
        fail(QStringLiteral("is longer than %1 characters").arg(maxLength));
        return std::nullopt;
    }
    return s;
}

std::optional<QByteArray> ArchivedValue::toData(qsizetype maxBytes) const
{
    if (isNil())
        return std::nullopt;
    plist_t node = m_node;
    // Same pattern as toString(): the bytes are either inline or held by an NSData object under
    // "NS.data".
    if (kind() == Kind::Object && isObjectOf(kDataClasses))
        node = member(AF::kDataKey);
    if (!isType(node, PLIST_DATA)) {
        fail(QStringLiteral("is not data"));
        return std::nullopt;
    }
    uint64_t length = 0;
    const char* p = plist_get_data_ptr(node, &length);
    if (length > uint64_t(maxBytes)) {
        fail(QStringLiteral("is larger than %1 bytes").arg(maxBytes));
        return std::nullopt;
    }
    // A null pointer yields an empty array instead of copying `length` bytes from it.
    return QByteArray(p, p ? qsizetype(length) : 0);
}

std::optional<Point> ArchivedValue::toPoint(NumberRange range) const
{
    if (isNil())
        return std::nullopt;
    if (!isPoint()) {
        fail(QStringLiteral("is not a point value"));
        return std::nullopt;
    }
    const plist_t text = member(AF::kPointValueKey);
    // The text is parsed only when it is a string of at most PointText::kMaxLength bytes.
    // Otherwise p stays nullopt and the point counts as damaged.
    const auto p = isType(text, PLIST_STRING) && stringBytes(text) <= PointText::kMaxLength
                       ? PointText::parse(stringOf(text))
                       : std::nullopt;
    if (!p) {
        fail(QStringLiteral("holds a damaged point"));
        return std::nullopt;
    }
    // Each coordinate is checked against the same range on its own.
    if (!range.contains(p->x) || !range.contains(p->y)) {
        fail(QStringLiteral("is out of range (%1, %2)").arg(p->x).arg(p->y));
        return std::nullopt;
    }
    return p;
}

std::optional<KeyedDecoder> ArchivedValue::toObject(const QStringList& allowed) const
{
    return object(&allowed);
}

std::optional<KeyedDecoder> ArchivedValue::toObjectOfAnyClass() const
{
    return object(nullptr);
}

// Nil gives nullopt silently and a non-dictionary fails. After that, the class must be readable
// and, when a list is given, on it.
std::optional<KeyedDecoder> ArchivedValue::object(const QStringList* allowed) const
{
    if (isNil())
        return std::nullopt;
    if (kind() != Kind::Object) {
        fail(QStringLiteral("is not an object"));
        return std::nullopt;
    }
    auto name = checkedClassName();
    if (!name)
        return std::nullopt;
    if (allowed && !allowed->contains(*name)) {
        fail(QStringLiteral("is of class %1, which is not allowed there").arg(*name));
        return std::nullopt;
    }
    return KeyedDecoder(m_archive, m_node, m_index, std::move(*name));
}

std::optional<std::vector<ArchivedValue>> ArchivedValue::entries(qsizetype maxCount,
                                                                 bool truncate) const
{
    if (isNil())
        return std::nullopt;
    if (!isObjectOf(kArrayClasses)) {
        fail(QStringLiteral("is not an array"));
        return std::nullopt;
    }
    // An array keeps its entries as a list of references under "NS.objects".
    const plist_t refs = plist_dict_get_item(m_node, AF::kArrayObjectsKey.toUtf8().constData());
    if (!isType(refs, PLIST_ARRAY)) {
        fail(QStringLiteral("is an array without entries"));
        return std::nullopt;
    }
    const quint64 count = plist_array_get_size(refs);
    // With truncate set, an array of 500 entries read with maxCount 100 yields its first 100
    // entries and no failure. Without it, the read fails before any entry is touched.
    if (count > quint64(maxCount) && !truncate) {
        fail(QStringLiteral("has %1 entries, more than %2").arg(count).arg(maxCount));
        return std::nullopt;
    }
    // Taken once, so every entry is named after this array in messages.
    const QString where = describe();
    const auto n = qsizetype(std::min(count, quint64(maxCount)));
    std::vector<ArchivedValue> out;
    out.reserve(size_t(n));
    const std::vector<plist_t> items = PlistNodes::arrayItems(refs);
    for (qsizetype i = 0; i < n; ++i) {
        // Each entry must be a reference. An inline value fails the whole array, and the message
        // gives its position.
        const auto uid = PlistNodes::uidOf(items[size_t(i)]);
        if (!uid) {
            m_archive->fail(QStringLiteral("entry %1 of %2 is not a reference").arg(i).arg(where));
            return std::nullopt;
        }
        // Each entry is charged through spend() before it is resolved. A refusal ends the loop and
        // drops what was read.
        if (!m_archive->spend())
            return std::nullopt;
        // The entry keeps the referenced object's index and its position i, which describe() uses.
        out.push_back(ArchivedValue(m_archive, m_archive->object(*uid), *uid, where, i));
    }
    return out;
}

std::optional<std::vector<ArchivedValue>> ArchivedValue::toArray(qsizetype maxCount) const
{
    return entries(maxCount, false);
}

} // namespace scrivlet
