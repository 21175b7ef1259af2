// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRectF>

#include <vector>

class QPainterPath;
class QTransform;

namespace scrivlet {

// One line of the flattened path, in layer pixels, with how far along the path it starts.
struct StrokeSegment {
    float ax;
    float ay;
    float ex; // end minus start
    float ey;
    float inverseSquaredLength; // 0 for a line of no length: a dot
    float arc;
    float length;
    float minX;
    float maxX;
    float minY;
    float maxY;
};

// Cuts `path`, mapped by `toLayer` into a layer's pixels, into the lines of a round stroke's
// drawing, appending them to `out`: curves stray at most a twentieth of a pixel from their
// lines, and only lines whose box meets `reachable` (the part of the plane from which a line can
// touch the layer) are kept; the others only move along the path. Subpaths lie `gap` apart
// along the path, so no two of them ever count as one smooth edge. False when a point lies
// beyond 1e7 pixels, or when the stroke would take more than two million lines near the layer.
bool flattenStrokePath(const QPainterPath& path, const QTransform& toLayer, float gap,
                       const QRectF& reachable, std::vector<StrokeSegment>& out);

} // namespace scrivlet
