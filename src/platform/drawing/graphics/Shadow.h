// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Color.h"
#include "platform/base/geometry/Point.h"

namespace scrivlet {

// A drop shadow cast by everything drawn while it is set. Offset and blur are in device pixels,
// not points, so a shadow looks the same at every zoom and backing scale; the offset grows
// upward like the model's y axis, so (0, -1) puts the shadow one device pixel below the shape.
// The offset is rounded to whole device pixels, which keeps a hard shadow as crisp as its shape;
// the blur is a Gaussian with sigma blurRadius / 2.
struct Shadow {
    Color color;
    Point offset;
    double blurRadius = 0;

    bool operator==(const Shadow&) const = default;
};

} // namespace scrivlet
