// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace scrivlet {

// A failure as the user or a caller sees it: which part of the program it comes from (the
// domain), a number that part defines, and, when there is one, a sentence for the user.
struct Error {
    QString domain;
    int code = 0;
    // Empty when the failure has no description of its own.
    QString description;

    bool hasDescription() const { return !description.isEmpty(); }
    bool operator==(const Error&) const = default;
};

} // namespace scrivlet
