// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>

namespace scrivlet {

// A point in points. Model and canvas coordinates put the origin at the bottom-left and grow y
// upward; Qt's y-down coordinates appear only where drawing meets a widget or an image.
struct Point {
    double x = 0;
    double y = 0;

    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}

    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator*(double f) const { return {x * f, y * f}; }
    constexpr Point& operator+=(Point o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr bool operator==(const Point&) const = default;

    QPointF toQt() const { return {x, y}; }
    static Point fromQt(QPointF p) { return {p.x(), p.y()}; }
};

} // namespace scrivlet
