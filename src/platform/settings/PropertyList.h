// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/Value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace scrivlet {

// Reads and writes property lists (binary or XML) through libplist, as Values. Every list is
// first measured by PropertyListGuard, so hostile input neither overflows libplist's stack nor
// makes it allocate without bound; the conversion then applies the same depth limit again.
//
// Mapping: boolean, integer, real, string, data, array (List) and dict (Map). Dates and UIDs have
// no counterpart in the settings and are left out (an array then holds the remaining elements);
// in XML a UID is a dictionary whose one key is "CF$UID", and it is left out too.
class PropertyList {
public:
    static constexpr qint64 kMaxBytes = qint64{16} * 1024 * 1024;
    // Containers inside containers; the outermost dictionary is level 1.
    static constexpr int kMaxDepth = 64;
    // What a binary list may expand to when libplist copies its shared objects: the bytes of
    // strings and data plus kNodeCost for every node.
    static constexpr quint32 kMaxExpandedBytes = 64 * 1024 * 1024;
    static constexpr quint32 kNodeCost = 16;

    struct ReadResult {
        std::optional<Value::Map> map; // set on success
        QString error;                 // why not, otherwise
    };

    // The dictionary at the root of `bytes`; a list whose root is anything else is an error.
    static ReadResult readMap(const QByteArray& bytes);

    // Whether `value` can be written as a value of the root dictionary: only the kinds above, no
    // nil inside lists or maps, strings and keys without NUL characters (libplist would cut them
    // short), and no deeper than readMap() accepts back.
    static bool isStorable(const Value& value);

    // The binary form of `map`; nullopt when a value is not storable.
    static std::optional<QByteArray> writeBinary(const Value::Map& map);
};

} // namespace scrivlet
