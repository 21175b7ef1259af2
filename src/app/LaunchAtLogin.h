// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <optional>

namespace scrivlet {

class LoginItem;
class UserDefaults;

// The "start at login" choice of the General pane. The desktop's own record is what counts: the
// box shows whether it exists, and a choice that could not be carried out is reported, logged and
// not kept, so the setting never says "on" while nothing starts at login.
class LaunchAtLogin {
public:
    LaunchAtLogin(UserDefaults& defaults, LoginItem& loginItem);

    // Whether the program starts at login now (the box's state).
    bool isOn() const;
    // Stores the choice and carries it out; on failure the stored setting goes back to what is
    // real and the error is returned for the pane to show.
    std::optional<Error> setOn(bool on);

private:
    UserDefaults& m_defaults;
    LoginItem& m_loginItem;
};

} // namespace scrivlet
