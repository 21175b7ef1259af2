// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Rect.h"

class QPainterPath;

namespace scrivlet {

// Plain geometry shared by the marks and the drag-out view.

// A w x h rectangle centred in r's size; r's origin is ignored and halves round away from zero.
Rect centeredRectInSize(Size s, const Rect& r);
double distanceBetweenPoints(Point p1, Point p2);
// Direction from p1 to p2 in degrees, counter-clockwise from +x, in (0, 360]: +x gives 360 and
// two equal points give 180.
double angleBetweenPoints(Point p1, Point p2);
Point pointAtDistanceAndAngle(Point p, double distance, double degrees);
// Whether the path, filled under the nonzero rule, touches the rectangle. Answers from bounding
// boxes when it can: a rectangle that misses or only touches the path's box gives false, one that
// holds the whole box gives true.
bool pathIntersectsRect(const QPainterPath& path, const Rect& r);

} // namespace scrivlet
