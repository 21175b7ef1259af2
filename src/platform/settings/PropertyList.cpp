// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings/PropertyList.h"

#include "platform/archive/ArchiveNodes.h"

#include "platform/settings/PropertyListGuard.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace scrivlet {

namespace {

// Frees a libplist tree with plist_free when its owning pointer goes out of scope, on early
// returns too.
struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Releases buffers that C code allocated, such as the one plist_to_bin hands back.
struct CFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using CPtr = std::unique_ptr<T, CFree>;

// XML has no UID element: writers put a UID as a dictionary whose only key is "CF$UID".
bool isXmlUid(plist_t dict)
{
    // The dictionary must have exactly one entry, and that entry must be "CF$UID" holding an
    // unsigned integer. A lone "CF$UID" holding a string stays an ordinary dictionary.
    if (plist_dict_get_size(dict) != 1)
        return false;
    const plist_t item = plist_dict_get_item(dict, "CF$UID");
    return item && plist_get_node_type(item) == PLIST_UINT;
}

// Turns libplist's tree into Values. The scans have bounded the depth already; should libplist
// still see deeper nesting than they did, the conversion refuses it rather than drop it.
struct Converter {
    // Set by the first container past the limit and never cleared. Later containers are then
    // skipped too, and readMap() rejects the whole list instead of using a partial map.
    bool tooDeep = false;

    std::optional<Value> toValue(plist_t node, int depth);
    Value::List toList(plist_t node, int depth);
    Value::Map toMap(plist_t node, int depth);
};

Value::List Converter::toList(plist_t node, int depth)
{
    Value::List list;
    // Elements whose kind is left out come back as nullopt and are skipped, so the list shrinks:
    // [1, date, 2] becomes [1, 2].
    const std::vector<plist_t> items = ArchiveNodes::arrayItems(node);
    list.reserve(items.size());
    for (plist_t item : items)
        if (auto v = toValue(item, depth + 1))
            list.push_back(std::move(*v));
    return list;
}

Value::Map Converter::toMap(plist_t node, int depth)
{
    Value::Map map;
    // Keys are read as UTF-8. insert_or_assign means a key that appears twice keeps the later
    // value.
    for (const auto& entry : ArchiveNodes::dictItems(node))
        if (auto v = toValue(entry.value, depth + 1))
            map.insert_or_assign(QString::fromUtf8(entry.key), std::move(*v));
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
        // The cast restores the sign: a stored -1 arrives as 0xFFFFFFFFFFFFFFFF and becomes qint64
        // -1.
        return Value(qint64(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING: {
        // The pointer form: plist_get_string_val asserts on strings with a NUL inside (the guard
        // refuses those; the length is still bounded by the first NUL, to be safe).
        uint64_t length = 0;
        const char* p = plist_get_string_ptr(node, &length);
        // The length is whichever comes first, the first NUL or the stored length. A null pointer
        // gives an empty string.
        return Value(p ? QString::fromUtf8(p, qsizetype(::strnlen(p, size_t(length)))) : QString());
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        // With a null pointer the length is forced to 0, so the result is an empty QByteArray.
        return Value(QByteArray(p, p ? qsizetype(length) : 0));
    }
    case PLIST_ARRAY:
    case PLIST_DICT:
        // Here depth is the level of this container. The root is read at 1, so with kMaxDepth 64 a
        // container at level 65 sets tooDeep.
        if (depth > PropertyList::kMaxDepth || tooDeep) {
            tooDeep = true;
            return std::nullopt;
        }
        if (plist_get_node_type(node) == PLIST_ARRAY)
            return Value(toList(node, depth));
        // A UID dictionary is dropped the same way as dates, so its parent holds one element
        // fewer.
        if (isXmlUid(node))
            return std::nullopt;
        return Value(toMap(node, depth));
    default:
        return std::nullopt;
    }
}

// Applies the reader's own limits before writing: the same depth count, and no NUL in strings or
// keys. Any kind not listed, such as nil, makes the whole value unstorable.
bool isStorableAt(const Value& value, int depth)
{
    switch (value.kind()) {
    case Value::Kind::Bool:
    case Value::Kind::Int:
    case Value::Kind::Double:
    case Value::Kind::Data:
        return true;
    case Value::Kind::String:
        return !value.string()->contains(QChar(0));
    case Value::Kind::List:
        // The depth is counted exactly as in Converter::toValue(), so anything accepted here is
        // read back by readMap() without tripping tooDeep.
        if (depth > PropertyList::kMaxDepth)
            return false;
        for (const Value& v : *value.list())
            if (!isStorableAt(v, depth + 1))
                return false;
        return true;
    case Value::Kind::Map:
        if (depth > PropertyList::kMaxDepth)
            return false;
        for (const auto& [k, v] : *value.map())
            if (k.contains(QChar(0)) || !isStorableAt(v, depth + 1))
                return false;
        return true;
    default:
        return false;
    }
}

// Only called on storable values.
plist_t toNode(const Value& value)
{
    switch (value.kind()) {
    case Value::Kind::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case Value::Kind::Int:
        return plist_new_uint(uint64_t(value.toInt()));
    case Value::Kind::Double:
        return plist_new_real(value.toDouble());
    case Value::Kind::String:
        return plist_new_string(value.string()->toUtf8().constData());
    case Value::Kind::Data:
        return plist_new_data(value.data()->constData(), uint64_t(value.data()->size()));
    case Value::Kind::List: {
        plist_t array = plist_new_array();
        for (const Value& v : *value.list())
            plist_array_append_item(array, toNode(v));
        return array;
    }
    case Value::Kind::Map: {
        plist_t dict = plist_new_dict();
        for (const auto& [k, v] : *value.map())
            plist_dict_set_item(dict, k.toUtf8().constData(), toNode(v));
        return dict;
    }
    default:
        return nullptr;
    }
}

} // namespace

PropertyList::ReadResult PropertyList::readMap(const QByteArray& bytes)
{
    // The guard measures the raw bytes before libplist parses them at all. A non-empty refusal
    // text becomes the error.
    if (QString refusal = PropertyListGuard::check(bytes); !refusal.isEmpty())
        return {std::nullopt, refusal};
    // Binary lists start with the "bplist" magic; anything else is handed to the XML parser.
    const bool binary = bytes.startsWith("bplist");
    plist_t raw = nullptr;
    if (binary)
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &raw);
    else
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &raw);
    const PlistPtr root(raw);
    // A parse failure leaves raw null. The PlistPtr takes ownership first, so a non-dictionary
    // root is still freed.
    if (!root)
        return {std::nullopt, QStringLiteral("it is not a property list")};
    if (plist_get_node_type(root.get()) != PLIST_DICT)
        return {std::nullopt, QStringLiteral("its root is not a dictionary")};
    Converter converter;
    // The root dictionary is level 1, the same starting level that writeBinary() checks with.
    Value::Map map = converter.toMap(root.get(), 1);
    if (converter.tooDeep)
        return {std::nullopt, QStringLiteral("it nests deeper than %1 levels").arg(kMaxDepth)};
    return {std::move(map), {}};
}

bool PropertyList::isStorable(const Value& value)
{
    // A value stored under the root dictionary sits at level 2. A list passed here may therefore
    // hold containers down to level 64.
    return isStorableAt(value, 2);
}

std::optional<QByteArray> PropertyList::writeBinary(const Value::Map& map)
{
    const Value root(map);
    // The whole map is checked before any node is built, so toNode() only ever sees storable
    // values.
    if (!isStorableAt(root, 1))
        return std::nullopt;
    const PlistPtr node(toNode(root));
    char* raw = nullptr;
    uint32_t length = 0;
    // When plist_to_bin produces nothing, raw stays null and the result is nullopt. out frees the
    // buffer on both paths.
    plist_to_bin(node.get(), &raw, &length);
    const CPtr<char> out(raw);
    if (!raw)
        return std::nullopt;
    return QByteArray(raw, qsizetype(length));
}

} // namespace scrivlet
