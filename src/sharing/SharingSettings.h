// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/settings/UserDefaults.h"

#include <QString>

namespace scrivlet::sharing {

// A service setting (a host, a key) as text without surrounding blanks; empty when not set.
inline QString setting(const QString& key)
{
    return UserDefaults::standard().stringValue(key).value_or(QString()).trimmed();
}

} // namespace scrivlet::sharing
