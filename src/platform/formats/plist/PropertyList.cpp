// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/plist/PropertyList.h"

#include "platform/formats/plist/PropertyListGuard.h"
#include "platform/formats/plist/PropertyListWriter.h"

namespace scrivlet {

PropertyList::ReadResult PropertyList::readMap(const QByteArray& bytes)
{
    // The settings limits are PropertyList's own constants, so reading uses the same depth bound
    // that writing checks.
    return PropertyListReader::readDictionary(bytes, PropertyListGuard::settingsLimits());
}

bool PropertyList::isStorable(const Value& value)
{
    // Checking against kMaxDepth keeps anything judged storable within what readMap() accepts
    // back.
    return PropertyListWriter::isStorable(value, 2, kMaxDepth);
}

std::optional<QByteArray> PropertyList::writeBinary(const Value::Map& map)
{
    return PropertyListWriter::writeBinary(map, kMaxDepth);
}

} // namespace scrivlet
