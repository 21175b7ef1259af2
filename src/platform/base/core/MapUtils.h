// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Value.h"

#include <QStringList>

namespace scrivlet {

// The entries of `map` under the listed keys; keys the map lacks are skipped.
inline Value::Map dictionaryCopyingKeys(const Value::Map& map, const QStringList& keys)
{
    Value::Map out;
    for (const QString& k : keys)
        if (auto it = map.find(k); it != map.end())
            out.emplace(k, it->second);
    return out;
}

} // namespace scrivlet
