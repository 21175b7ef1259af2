// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Value.h"
#include "platform/formats/plist/PropertyListReader.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace scrivlet {

// The property lists of the settings and of small metadata blocks, as Values, within the limits
// below: binary or XML when read (PropertyListReader, after PropertyListGuard has measured them),
// binary when written (PropertyListWriter).
class PropertyList {
public:
    static constexpr qint64 kMaxBytes = qint64{16} * 1024 * 1024;
    // Containers inside containers; the outermost dictionary is level 1.
    static constexpr int kMaxDepth = 64;
    // What a binary list may expand to when libplist copies its shared objects: the bytes of
    // strings and data plus kNodeCost for every node.
    static constexpr quint32 kMaxExpandedBytes = 64 * 1024 * 1024;
    static constexpr quint32 kNodeCost = 16;

    using ReadResult = PropertyListReader::Result;

    // The dictionary at the root of `bytes`; a list whose root is anything else is an error.
    static ReadResult readMap(const QByteArray& bytes);

    // Whether `value` can be written as a value of the root dictionary (see
    // PropertyListWriter::isStorable), no deeper than readMap() accepts back.
    static bool isStorable(const Value& value);

    // The binary form of `map`; nullopt when a value is not storable.
    static std::optional<QByteArray> writeBinary(const Value::Map& map);
};

} // namespace scrivlet
