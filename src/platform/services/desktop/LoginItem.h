// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <optional>

namespace scrivlet {

// Whether the program starts when the user logs in. The desktop's own record is the state: it is
// read back, never remembered beside it, so what the preferences show is what will happen.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // Whether the program starts at login now.
    virtual bool isEnabled() const = 0;
    // Turns starting at login on or off; nullopt on success, else what went wrong (the state is
    // then what isEnabled() says).
    virtual std::optional<Error> setEnabled(bool enabled) = 0;
};

} // namespace scrivlet
