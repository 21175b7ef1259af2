// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Point.h"

#include <QTransform>

namespace scrivlet {

// A 2D affine map p' = (a·x + c·y + tx, b·x + d·y + ty). translate(), rotate() and scale() act
// on the coordinate system like QTransform's: the new step applies to a point before the steps
// already in the transform.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }

    AffineTransform& translate(double dx, double dy);
    AffineTransform& rotate(double degrees);
    AffineTransform& scale(double sx, double sy);
    // This transform followed by other.
    AffineTransform then(const AffineTransform& other) const;

    Point map(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    bool operator==(const AffineTransform&) const = default;

    QTransform toQt() const { return {a, b, c, d, tx, ty}; }
    static AffineTransform fromQt(const QTransform& t)
    {
        return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    }
};

} // namespace scrivlet
