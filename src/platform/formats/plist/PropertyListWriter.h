// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Value.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace scrivlet {

// Writes Values as a binary property list (through BinaryPropertyListWriter): the inverse of
// PropertyListReader's mapping (boolean, integer, real, string, data, List as array, Map as
// dict).
class PropertyListWriter {
public:
    // The entries of a root dictionary in the order they are written.
    using Entries = std::vector<std::pair<QString, Value>>;

    // Whether `value`, placed at nesting level `depth` (the root dictionary is level 1), can be
    // written: only the kinds above, no nil inside lists or maps, strings and keys without NUL
    // characters (libplist would cut them short when reading), and no container deeper than
    // `maxDepth`.
    static bool isStorable(const Value& value, int depth, int maxDepth);

    // The binary form of a dictionary, maps in key order; nullopt when a value is not storable
    // within `maxDepth`.
    static std::optional<QByteArray> writeBinary(const Value::Map& map, int maxDepth);
    // The same with the root's entries in the order given.
    static std::optional<QByteArray> writeBinary(const Entries& entries, int maxDepth);
};

} // namespace scrivlet
