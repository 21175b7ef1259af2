// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Point.h"

#include <array>

namespace scrivlet {

// The handle points of a mark: always eight, read and written as a whole. A mark uses the first
// numberOfHandles entries; the rest are carried along unchanged by every operation.
struct HandleArray {
    static constexpr int capacity = 8;
    std::array<Point, capacity> contents{};

    Point& operator[](size_t i) { return contents[i]; }
    const Point& operator[](size_t i) const { return contents[i]; }
    bool operator==(const HandleArray&) const = default;
};

} // namespace scrivlet
