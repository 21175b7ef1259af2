// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Value.h"
#include "platform/formats/plist/PropertyListGuard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace scrivlet {

// Reads a property list whose root is a dictionary into Values. The bytes are measured by
// PropertyListGuard within the caller's limits before libplist sees them; the conversion then
// applies the same depth limit again.
//
// Mapping: boolean, integer, real, string, data, array (List) and dict (Map). Dates and UIDs have
// no Value counterpart and are left out (an array then holds the remaining elements); in XML a
// UID is a dictionary whose one key is "CF$UID", and it is left out too. The keys of the root
// whose values were left out are named, so a reader that expects a value there can tell a value
// of the wrong kind from a missing one.
class PropertyListReader {
public:
    enum class Format { BinaryOrXml, BinaryOnly };
    enum class Failure { None, NotAPropertyList, Refused, NotADictionary, TooDeep };

    struct Result {
        // Set on success.
        std::optional<Value::Map> map;
        // Why not, otherwise, as a clause that follows "Could not read ...: ".
        QString error;
        Failure failure = Failure::None;
        // Root keys whose values have no Value counterpart.
        QStringList leftOut;
    };

    static Result readDictionary(const QByteArray& bytes, const PropertyListGuard::Limits& limits,
                                 Format format = Format::BinaryOrXml);
};

} // namespace scrivlet
