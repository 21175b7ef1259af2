// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/DeviceGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scrivlet {

namespace {

// A rectangle edge a rounding error away from a pixel boundary lies on it: growing the rectangle
// by a whole pixel for that would redraw and cache a column of nothing.
constexpr double edgeTolerance = 1e-7;

// Clamped before conversion: a mark may reach far beyond the canvas (or be damaged), and an
// out-of-range double does not convert to int.
int floorToInt(double v)
{
    const double f = std::floor(v + edgeTolerance);
    return int(std::clamp(f, -1e9, 1e9));
}

int ceilToInt(double v)
{
    const double c = std::ceil(v - edgeTolerance);
    return int(std::clamp(c, -1e9, 1e9));
}

QRect fromEdges(double left, double top, double right, double bottom)
{
    if (!(right > left) || !(bottom > top)) // also false for NaN
        return {};
    const int l = floorToInt(left);
    const int t = floorToInt(top);
    const int r = ceilToInt(right);
    const int b = ceilToInt(bottom);
    if (r <= l || b <= t)
        return {};
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

} // namespace

QRect DeviceGrid::deviceBounds() const
{
    return QRect(0, 0, int(std::ceil(width * scale - edgeTolerance)),
                 int(std::ceil(height * scale - edgeTolerance)));
}

QRect DeviceGrid::deviceRectFor(const Rect& r) const
{
    const Rect s = r.standardized();
    return fromEdges(s.minX() * scale, (height - s.maxY()) * scale, s.maxX() * scale,
                     (height - s.minY()) * scale)
        .intersected(deviceBounds());
}

QRect DeviceGrid::deviceRectForLogical(const QRectF& r) const
{
    const QRectF n = r.normalized();
    return fromEdges(n.left() * scale, n.top() * scale, n.right() * scale, n.bottom() * scale)
        .intersected(deviceBounds());
}

QRectF DeviceGrid::logicalRectFor(const QRect& device) const
{
    return {device.x() / scale, device.y() / scale, device.width() / scale,
            device.height() / scale};
}

Rect DeviceGrid::pointRectFor(const QRect& device) const
{
    const QRectF l = logicalRectFor(device);
    return {l.x(), height - l.bottom(), l.width(), l.height()};
}

} // namespace scrivlet
