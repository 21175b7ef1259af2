// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/CHelpers.h"

#include "platform/drawing/graphics/PathUtils.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace scrivlet {

Rect centeredRectInSize(Size s, const Rect& r)
{
    return {std::round(r.width() * 0.5 - s.width * 0.5),
            std::round(r.height() * 0.5 - s.height * 0.5), s.width, s.height};
}

double distanceBetweenPoints(Point p1, Point p2)
{
    return std::hypot(p1.x - p2.x, p1.y - p2.y);
}

double angleBetweenPoints(Point p1, Point p2)
{
    return std::atan2(p1.y - p2.y, p1.x - p2.x) * 180.0 / std::numbers::pi + 180.0;
}

Point pointAtDistanceAndAngle(Point p, double distance, double degrees)
{
    const double r = degrees * std::numbers::pi / 180.0;
    return {p.x + distance * std::cos(r), p.y + distance * std::sin(r)};
}

bool pathIntersectsRect(const QPainterPath& path, const Rect& r)
{
    const Rect bounds = PathUtils::controlPointBounds(path);
    const Rect overlap = r.intersected(bounds);
    if (!(overlap.width() > 0) || !(overlap.height() > 0))
        return false;
    if (overlap == bounds)
        return true;
    // An exact test rather than one sample of the overlap: an outline that runs mostly inside the
    // rectangle must count even when the middle of the overlap falls in its hollow, or a crop
    // would delete it.
    QPainterPath filled = path;
    filled.setFillRule(Qt::WindingFill);
    return filled.intersects(overlap.toQt());
}

} // namespace scrivlet
