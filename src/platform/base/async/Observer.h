// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <functional>

namespace scrivlet {

// What a subscriber wants to hear from a signal: any number of values, then at most one of
// error or completed. Each part may be left empty.
template <typename T> struct Observer {
    std::function<void(const T&)> next;
    std::function<void(const Error&)> error;
    std::function<void()> completed;
};

} // namespace scrivlet
