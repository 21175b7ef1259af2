// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/geometry/AffineTransform.h"

#include <cmath>
#include <numbers>

namespace scrivlet {

// Composes with row vectors, this first and then o: translate (1,0) then scale 2 gives tx = 1·2 =
// 2, so (0,0) maps to (2,0).
AffineTransform AffineTransform::then(const AffineTransform& o) const
{
    return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
            c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

// The new step goes first in the composition, so it reaches a point before the steps already held.
AffineTransform& AffineTransform::translate(double dx, double dy)
{
    *this = AffineTransform{1, 0, 0, 1, dx, dy}.then(*this);
    return *this;
}

AffineTransform& AffineTransform::rotate(double degrees)
{
    // Radians from degrees; 90 turns (1,0) into (0,1) up to rounding.
    const double r = degrees * std::numbers::pi / 180.0;
    const double cs = std::cos(r);
    const double sn = std::sin(r);
    *this = AffineTransform{cs, sn, -sn, cs, 0, 0}.then(*this);
    return *this;
}

AffineTransform& AffineTransform::scale(double sx, double sy)
{
    *this = AffineTransform{sx, 0, 0, sy, 0, 0}.then(*this);
    return *this;
}

} // namespace scrivlet
