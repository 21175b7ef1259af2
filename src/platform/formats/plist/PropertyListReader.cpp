// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/plist/PropertyListReader.h"

#include "platform/formats/plist/PlistNodes.h"
#include "platform/formats/plist/PlistPtr.h"

#include <plist/plist.h>

#include <cstring>
#include <vector>

namespace scrivlet {

namespace {

// Turns libplist's tree into Values. The guard has bounded the depth already; should libplist
// still see deeper nesting than it did, the conversion refuses it rather than drop it.
struct Converter {
    int maxDepth = 0;
    bool tooDeep = false;

    std::optional<Value> toValue(plist_t node, int depth);
    Value::List toList(plist_t node, int depth);
    Value::Map toMap(plist_t node, int depth, QStringList* leftOut = nullptr);
};

Value::List Converter::toList(plist_t node, int depth)
{
    Value::List list;
    const std::vector<plist_t> items = PlistNodes::arrayItems(node);
    list.reserve(items.size());
    for (plist_t item : items)
        if (auto v = toValue(item, depth + 1))
            list.push_back(std::move(*v));
    return list;
}

Value::Map Converter::toMap(plist_t node, int depth, QStringList* leftOut)
{
    Value::Map map;
    for (const auto& entry : PlistNodes::dictItems(node)) {
        if (auto v = toValue(entry.value, depth + 1))
            map.insert_or_assign(QString::fromUtf8(entry.key), std::move(*v));
        else if (leftOut)
            leftOut->append(QString::fromUtf8(entry.key));
    }
    return map;
}

// The value of one node; nullopt for the kinds we leave out.
std::optional<Value> Converter::toValue(plist_t node, int depth)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        // libplist keeps every integer in 64 bits; signed values come back two's complement.
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return Value(qint64(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING:
        // The pointer form: plist_get_string_val asserts on strings with a NUL inside.
        return Value(PlistNodes::stringOf(node));
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        return Value(QByteArray(p, p ? qsizetype(length) : 0));
    }
    case PLIST_ARRAY:
    case PLIST_DICT:
        if (depth > maxDepth || tooDeep) {
            tooDeep = true;
            return std::nullopt;
        }
        if (plist_get_node_type(node) == PLIST_ARRAY)
            return Value(toList(node, depth));
        if (PlistNodes::uidOf(node))
            return std::nullopt;
        return Value(toMap(node, depth));
    default:
        return std::nullopt;
    }
}

PropertyListReader::Result failure(PropertyListReader::Failure failure, const QString& error)
{
    PropertyListReader::Result result;
    result.error = error;
    result.failure = failure;
    return result;
}

} // namespace

PropertyListReader::Result
PropertyListReader::readDictionary(const QByteArray& bytes, const PropertyListGuard::Limits& limits,
                                   Format format)
{
    const bool binary = bytes.startsWith("bplist");
    // libplist's XML reader is not made for damaged input, so a reader that expects a binary
    // list never hands it anything else.
    if (format == Format::BinaryOnly && !bytes.startsWith("bplist00"))
        return failure(Failure::NotAPropertyList,
                       QStringLiteral("it is not a binary property list"));
    if (QString refusal = PropertyListGuard::check(bytes, limits); !refusal.isEmpty())
        return failure(Failure::Refused, refusal);
    plist_t raw = nullptr;
    if (binary)
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &raw);
    else
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &raw);
    const PlistPtr root(raw);
    if (!root)
        return failure(Failure::NotAPropertyList, QStringLiteral("it is not a property list"));
    if (plist_get_node_type(root.get()) != PLIST_DICT)
        return failure(Failure::NotADictionary, QStringLiteral("its root is not a dictionary"));
    Converter converter{limits.maxDepth};
    Result result;
    Value::Map map = converter.toMap(root.get(), 1, &result.leftOut);
    if (converter.tooDeep)
        return failure(Failure::TooDeep,
                       QStringLiteral("it nests deeper than %1 levels").arg(limits.maxDepth));
    result.map = std::move(map);
    return result;
}

} // namespace scrivlet
