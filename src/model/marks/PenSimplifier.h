// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Point.h"

#include <vector>

namespace scrivlet::PenSimplifier {

// Thinning of a recorded pen stroke before it is smoothed. A pass walks the inner points and
// leaves out every point closer than half a point to the straight line from the last point it
// kept to the next recorded point, so a long run of nearly straight points collapses to its ends.
// A point where the stroke doubles back along an exactly horizontal or vertical line is a
// turning point and is kept twice, so the smoothed curve reaches it instead of rounding it off.
// The first and the last point are always kept; lists of two points or fewer pass unchanged.
//
// The arithmetic is done in single precision on purpose: strokes recorded and saved earlier were
// thinned that way, and a stroke must look the same when it is read back. Coordinates are turned
// into floats first and every step stays in float; the points kept are the original ones.
std::vector<Point> simplifyOnce(const std::vector<Point>& points);

// Runs passes while each one leaves fewer points than it was given, at most five, and answers
// the result of the last pass run. A pass can also add points (turning points are doubled); the
// passes stop then too.
std::vector<Point> simplify(const std::vector<Point>& points);
// The same into `result`, using `scratch` between passes. A stroke being drawn is thinned again
// on every mouse event, so keeping both buffers from one call to the next spares the allocator
// (and the kernel) two large blocks per event.
void simplify(const std::vector<Point>& points, std::vector<Point>& result,
              std::vector<Point>& scratch);

// A first pass kept from one call to the next, for a stroke that only grows at its end. Adding a
// point changes nothing before the old last point, so the inner points already walked are never
// walked again and only the later passes, over the much shorter thinned list, redo their work.
struct ResumablePass {
    std::vector<Point> kept; // the pass's result so far, without the last point
    bool dropped = false;    // whether the last inner point walked was left out
    size_t nextInner = 1;    // the next inner point to walk
};

// Walks the inner points not walked yet. `pass` is fresh or was resumed last on a list that
// `points` begins with.
void resumePass(const std::vector<Point>& points, ResumablePass& pass);
// The same result as simplify(points), with the first pass resumed from `first`.
void simplify(const std::vector<Point>& points, ResumablePass& first, std::vector<Point>& result,
              std::vector<Point>& scratch);

} // namespace scrivlet::PenSimplifier
