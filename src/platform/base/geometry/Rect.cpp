// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/geometry/Rect.h"

#include <algorithm>
#include <cmath>

namespace scrivlet {

// Corners in either order: (3,5) and (1,2) give origin (1,2), size 2×3.
Rect Rect::fromPoints(Point a, Point b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Rect Rect::standardized() const
{
    return {minX(), minY(), maxX() - minX(), maxY() - minY()};
}

bool Rect::contains(const Rect& r) const
{
    // An empty rectangle neither contains nor is contained, not even by itself.
    if (isEmpty() || r.isEmpty())
        return false;
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
}

bool Rect::intersects(const Rect& r) const
{
    return !intersected(r).isEmpty();
}

Rect Rect::intersected(const Rect& r) const
{
    const double x0 = std::max(minX(), r.minX());
    const double x1 = std::min(maxX(), r.maxX());
    const double y0 = std::max(minY(), r.minY());
    const double y1 = std::min(maxY(), r.maxY());
    // Edges that only touch, [0,2) and [2,4), give x0 = x1 = 2 and so the zero rectangle.
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::united(const Rect& r) const
{
    // An empty side is ignored even when its origin lies far away, so it never stretches the
    // union.
    if (r.isEmpty())
        return standardized();
    if (isEmpty())
        return r.standardized();
    const double x0 = std::min(minX(), r.minX());
    const double y0 = std::min(minY(), r.minY());
    return {x0, y0, std::max(maxX(), r.maxX()) - x0, std::max(maxY(), r.maxY()) - y0};
}

Rect Rect::insetBy(double dx, double dy) const
{
    const Rect s = standardized();
    // An inset over half a side makes it negative, hence empty: width 4 with dx 3 leaves −2.
    return {s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy};
}

Rect Rect::offsetBy(double dx, double dy) const
{
    // Not standardized: a negative size keeps its sign.
    return {origin.x + dx, origin.y + dy, size.width, size.height};
}

Rect Rect::integral() const
{
    if (isEmpty())
        return {};
    // Edges round outward: {0.5, 0.5, 1, 1} becomes {0, 0, 2, 2}.
    const double x0 = std::floor(minX());
    const double y0 = std::floor(minY());
    return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
}

QRectF Rect::toQt() const
{
    const Rect s = standardized();
    return {s.origin.x, s.origin.y, s.size.width, s.size.height};
}

} // namespace scrivlet
