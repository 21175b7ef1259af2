// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace scrivlet {

// How an open end of a stroked line is finished.
enum class LineCap {
    Butt = 0,
    Round = 1,
    Square = 2,
};

// How two stroked segments meet.
enum class LineJoin {
    Miter = 0,
    Round = 1,
    Bevel = 2,
};

} // namespace scrivlet
