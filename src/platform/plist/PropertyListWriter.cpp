// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/plist/PropertyListWriter.h"

#include "platform/plist/PlistPtr.h"

#include <plist/plist.h>

namespace scrivlet {

namespace {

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
        // The string is passed as a NUL-terminated C string, which is why isStorable rejects
        // strings containing NUL.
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
        // This is reached only for kinds that isStorable rejects, and callers check isStorable
        // first.
        return nullptr;
    }
}

std::optional<QByteArray> binaryOf(plist_t node)
{
    // Wrapping the node frees the tree on every return path; the output buffer is wrapped the same
    // way.
    const PlistPtr owned(node);
    char* raw = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &raw, &length);
    const PlistBuffer<char> out(raw);
    // raw stays null when serialisation fails.
    if (!raw)
        return std::nullopt;
    return QByteArray(raw, qsizetype(length));
}

} // namespace

// The root map counts as depth 1. With maxDepth 2, a list inside a list inside the root reaches
// depth 3 and is refused. Scalars are accepted at any depth.
bool PropertyListWriter::isStorable(const Value& value, int depth, int maxDepth)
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
        // The depth is tested only for containers, so a deep scalar is never refused.
        if (depth > maxDepth)
            return false;
        for (const Value& v : *value.list())
            if (!isStorable(v, depth + 1, maxDepth))
                return false;
        return true;
    case Value::Kind::Map:
        if (depth > maxDepth)
            return false;
        for (const auto& [k, v] : *value.map())
            if (k.contains(QChar(0)) || !isStorable(v, depth + 1, maxDepth))
                return false;
        return true;
    default:
        return false;
    }
}

std::optional<QByteArray> PropertyListWriter::writeBinary(const Value::Map& map, int maxDepth)
{
    const Value root(map);
    if (!isStorable(root, 1, maxDepth))
        return std::nullopt;
    return binaryOf(toNode(root));
}

std::optional<QByteArray> PropertyListWriter::writeBinary(const Entries& entries, int maxDepth)
{
    // Entries are checked as values of a root dictionary, so each starts at depth 2, as in the map
    // overload. Every entry is checked before any node is built, so a refusal leaves no partial
    // tree behind.
    for (const auto& [key, value] : entries)
        if (key.contains(QChar(0)) || !isStorable(value, 2, maxDepth))
            return std::nullopt;
    plist_t dict = plist_new_dict();
    for (const auto& [key, value] : entries)
        plist_dict_set_item(dict, key.toUtf8().constData(), toNode(value));
    // binaryOf takes ownership of the dictionary and frees it.
    return binaryOf(dict);
}

} // namespace scrivlet
