// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/plist/PlistNodes.h"

#include <cstdlib>
#include <cstring>

namespace scrivlet::PlistNodes {

// A reference comes in two shapes, so the node type picks the path; a null node or any other type
// gives nullopt.
std::optional<quint64> uidOf(plist_t node)
{
    if (!node)
        return std::nullopt;
    uint64_t value = 0;
    switch (plist_get_node_type(node)) {
    case PLIST_UID:
        plist_get_uid_val(node, &value);
        return value;
    case PLIST_DICT: {
        // The XML form counts only when the dictionary holds exactly one entry, so a dictionary
        // with the UID key plus any other key is not taken as a reference.
        if (plist_dict_get_size(node) != 1)
            return std::nullopt;
        const plist_t item = plist_dict_get_item(node, kXmlUidKey);
        if (!isType(item, PLIST_UINT))
            return std::nullopt;
        plist_get_uint_val(item, &value);
        return value;
    }
    default:
        return std::nullopt;
    }
}

quint64 stringBytes(plist_t node)
{
    uint64_t length = 0;
    // Only the length is wanted; the pointer the call returns is ignored.
    plist_get_string_ptr(node, &length);
    return length;
}

QString stringOf(plist_t node)
{
    uint64_t length = 0;
    const char* p = plist_get_string_ptr(node, &length);
    // strnlen stops at the first NUL within the reported length, and a null pointer gives an empty
    // QString.
    return p ? QString::fromUtf8(p, qsizetype(::strnlen(p, size_t(length)))) : QString();
}

std::vector<plist_t> arrayItems(plist_t array)
{
    std::vector<plist_t> items;
    items.reserve(plist_array_get_size(array));
    plist_array_iter it = nullptr;
    plist_array_new_iter(array, &it);
    for (;;) {
        plist_t item = nullptr;
        plist_array_next_item(array, it, &item);
        // A null item marks the end of the array.
        if (!item)
            break;
        items.push_back(item);
    }
    std::free(it);
    return items;
}

std::vector<DictItem> dictItems(plist_t dict)
{
    std::vector<DictItem> items;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dict, &it);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(dict, it, &key, &value);
        if (!key)
            break;
        // The key is copied into the QByteArray before its buffer is freed on the next line.
        items.push_back({QByteArray(key), value});
        std::free(key);
    }
    std::free(it);
    return items;
}

} // namespace scrivlet::PlistNodes
