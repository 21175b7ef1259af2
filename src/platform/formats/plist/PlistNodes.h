// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <plist/plist.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Small readers of libplist nodes, shared by every reader of property lists (keyed archives,
// settings, movie metadata, documents).
namespace scrivlet::PlistNodes {

// An XML list has no UID element; a UID is written as a dictionary with this one key.
inline constexpr char kXmlUidKey[] = "CF$UID";

inline bool isType(plist_t node, plist_type type)
{
    return node && plist_get_node_type(node) == type;
}

// The items of an array node, in order. libplist finds an item by index by walking the array
// from its start, so anything that visits many items reads them through this once.
std::vector<plist_t> arrayItems(plist_t array);

// The entries of a dictionary node, in the order the library keeps them.
struct DictItem {
    QByteArray key;
    plist_t value = nullptr;
};
std::vector<DictItem> dictItems(plist_t dict);

// The UID in a reference node: a binary UID, or the XML form {"CF$UID": n}.
std::optional<quint64> uidOf(plist_t node);

// The byte length and text of a string node. The list guard has refused NUL characters; the
// text is still cut at the first NUL, to be safe.
quint64 stringBytes(plist_t node);
QString stringOf(plist_t node);

} // namespace scrivlet::PlistNodes
