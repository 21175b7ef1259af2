// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Point.h"
#include "platform/base/geometry/Rect.h"
#include "platform/drawing/graphics/LineStyle.h"

#include <QPainterPath>

namespace scrivlet::PathUtils {

// The outline of p stroked at `width` with the given cap, join and PostScript miter limit (miter
// length over line width), as a path to be filled under the nonzero rule. A width that is not
// positive outlines nothing and gives an empty path.
QPainterPath strokedPath(const QPainterPath& p, double width, LineCap cap, LineJoin join,
                         double miterLimit);

// The bounding box of every point of the path, control points included; the zero rectangle for
// an empty path.
Rect controlPointBounds(const QPainterPath& p);

// Whether pt lies inside p under the nonzero winding rule, whatever fill rule p carries.
bool containsNonZero(const QPainterPath& p, Point pt);

} // namespace scrivlet::PathUtils
