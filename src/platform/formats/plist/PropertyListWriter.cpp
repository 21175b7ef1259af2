// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/plist/PropertyListWriter.h"

#include "platform/formats/plist/BinaryPropertyListWriter.h"

namespace scrivlet {

namespace {

using Ref = BinaryPropertyListWriter::Ref;

// Only called on storable values.
Ref add(BinaryPropertyListWriter& w, const Value& value)
{
    switch (value.kind()) {
    case Value::Kind::Bool:
        return w.boolean(value.toBool());
    case Value::Kind::Int:
        return w.integer(value.toInt());
    case Value::Kind::Double:
        return w.real(value.toDouble());
    case Value::Kind::String:
        return w.string(*value.string());
    case Value::Kind::Data:
        return w.data(*value.data());
    case Value::Kind::List: {
        std::vector<Ref> items;
        items.reserve(value.list()->size());
        for (const Value& v : *value.list())
            items.push_back(add(w, v));
        return w.array(items);
    }
    case Value::Kind::Map: {
        std::vector<std::pair<Ref, Ref>> entries;
        entries.reserve(value.map()->size());
        for (const auto& [k, v] : *value.map()) {
            const Ref key = w.string(k);
            entries.emplace_back(key, add(w, v));
        }
        return w.dict(entries);
    }
    default:
        return w.boolean(false); // not reached: isStorable() refuses every other kind
    }
}

} // namespace

// Containers are counted the same way the reader counts them. With maxDepth 2, a root map at level
// 1 may hold a list at level 2, but a list inside that list is level 3 and is refused. Scalars are
// never refused for depth.
bool PropertyListWriter::isStorable(const Value& value, int depth, int maxDepth)
{
    switch (value.kind()) {
    case Value::Kind::Bool:
    case Value::Kind::Int:
    case Value::Kind::Double:
    case Value::Kind::Data:
        return true;
    case Value::Kind::String:
        // A string with a NUL inside cannot be stored, whatever its place.
        return !value.string()->contains(QChar(0));
    case Value::Kind::List:
        if (depth > maxDepth)
            return false;
        for (const Value& v : *value.list())
            if (!isStorable(v, depth + 1, maxDepth))
                return false;
        return true;
    case Value::Kind::Map:
        if (depth > maxDepth)
            return false;
        // Keys are checked here as well as values, since a key is written as a string too.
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
    // The root goes through isStorable as a Map at level 1, so its keys and the depth of every
    // value are checked before anything is written.
    const Value root(map);
    if (!isStorable(root, 1, maxDepth))
        return std::nullopt;
    BinaryPropertyListWriter w;
    // add() makes each key's object before the objects of that key's value.
    const Ref top = add(w, root);
    return w.finish(top);
}

std::optional<QByteArray> PropertyListWriter::writeBinary(const Entries& entries, int maxDepth)
{
    // Every entry is checked before the writer is made, so a single bad entry yields nullopt with
    // nothing written. Values start at level 2 because they sit inside the root dictionary. Keys
    // are checked here because no Map wraps them.
    for (const auto& [key, value] : entries)
        if (key.contains(QChar(0)) || !isStorable(value, 2, maxDepth))
            return std::nullopt;
    BinaryPropertyListWriter w;
    std::vector<std::pair<Ref, Ref>> refs;
    refs.reserve(entries.size());
    for (const auto& [key, value] : entries) {
        const Ref keyRef = w.string(key);
        refs.emplace_back(keyRef, add(w, value));
    }
    // The root dictionary is made last, after the objects its entries refer to.
    const Ref top = w.dict(refs);
    return w.finish(top);
}

} // namespace scrivlet
