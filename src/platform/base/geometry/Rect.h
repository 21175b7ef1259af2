// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Point.h"
#include "platform/base/geometry/Size.h"

#include <QRectF>

#include <algorithm>

namespace scrivlet {

// A rectangle with the rules the marks' geometry is written against:
//  - containment is half-open (min inclusive, max exclusive), so a rectangle with a zero side
//    contains nothing and two rectangles that share an edge never both contain a point;
//  - a rectangle with a zero or negative side is empty and intersects nothing;
//  - the intersection of disjoint rectangles, or of rectangles that only touch, is the zero
//    rectangle;
//  - min/max read the standardised rectangle, so a negative width is allowed.
// QRectF's contains() and intersects() include the far edges and must not stand in for these.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}

    static Rect fromPoints(Point a, Point b);

    constexpr double x() const { return origin.x; }
    constexpr double y() const { return origin.y; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }

    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return (minX() + maxX()) * 0.5; }
    double midY() const { return (minY() + maxY()) * 0.5; }
    Point center() const { return {midX(), midY()}; }

    // Positive width and height, same area.
    Rect standardized() const;
    // A zero or negative width or height.
    bool isEmpty() const { return !(size.width > 0 && size.height > 0); }
    bool isZero() const { return *this == Rect(); }

    // Inline: hit-testing asks this for every mark and handle on every mouse move.
    bool contains(Point p) const
    {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    bool contains(const Rect& r) const;
    bool intersects(const Rect& r) const;
    Rect intersected(const Rect& r) const;
    // Union; an empty rectangle adds nothing.
    Rect united(const Rect& r) const;
    // Moves every edge inward by dx and dy (outward for negative values).
    Rect insetBy(double dx, double dy) const;
    Rect offsetBy(double dx, double dy) const;
    // The smallest rectangle with whole-number edges that holds this one.
    Rect integral() const;

    constexpr bool operator==(const Rect&) const = default;

    QRectF toQt() const;
    static Rect fromQt(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
};

} // namespace scrivlet
