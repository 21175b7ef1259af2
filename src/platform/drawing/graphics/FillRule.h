// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace scrivlet {

// Which points a path encloses when it is filled or used as a clip.
enum class FillRule {
    NonZero = 0,
    EvenOdd = 1,
};

} // namespace scrivlet
