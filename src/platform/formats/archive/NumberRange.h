// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

namespace scrivlet {

// The values a caller accepts for a number read from an archive, bounds included. Every number
// the unarchiver hands out has passed one of these, so NaN, infinities and absurd magnitudes
// never reach the model.
struct NumberRange {
    double min = 0;
    double max = 0;

    bool contains(double v) const { return std::isfinite(v) && v >= min && v <= max; }
};

} // namespace scrivlet
