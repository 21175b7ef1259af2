// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/framework/settings/UserDefaults.h"

#include <QString>
#include <QStringList>

namespace scrivlet::sharing {

// A service setting (a host, a key) as text without surrounding blanks; empty when not set.
inline QString setting(const QString& key)
{
    return UserDefaults::standard().stringValue(key).value_or(QString()).trimmed();
}

// Those of `keys` whose settings are empty, in their order.
inline QStringList emptySettings(const QStringList& keys)
{
    QStringList empty;
    for (const QString& key : keys) {
        if (setting(key).isEmpty())
            empty << key;
    }
    return empty;
}

} // namespace scrivlet::sharing
