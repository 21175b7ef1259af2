// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QRgb>

#include <vector>

class QImage;
class QPainterPath;
class QTransform;

namespace scrivlet {

// Antialiased strokes with round caps and round joins, drawn straight from their geometry.
//
// Such a stroke covers exactly the points within half its width of the path, so a pixel's
// coverage follows from its distance to the path: none beyond the half width and the pixel's
// reach, all within, and in between the area of the pixel on the inner side of the edge
// nearest to it. Where two far-apart parts of the path both come near one pixel (a crease where
// the stroke runs into itself, the inside of a sharp turn) the edge is not one line there, and
// the pixel is measured as sixteen smaller squares instead. Each pixel is covered once however
// often the stroke runs over it, which is what filling the self-overlapping outline (Qt's way)
// gets wrong at the edges of every overlap, and the work grows with the stroke's length instead
// of with the curves of its outline.
//
// Draws the stroke of `path` at `width` (in the path's units) into `layer`, an ARGB32
// premultiplied image that is clear wherever the stroke can reach, in `color` (premultiplied).
// `toLayer` maps the path into the layer's pixels. Answers false, drawing nothing, for a stroke
// this cannot draw as well as Qt's own: a transform that stretches, skews or is not finite, a
// stroke under two pixels wide, or a path with a coordinate that is not finite. `inked`, when
// given, receives rectangles of the layer outside which it was left as it was.
bool drawRoundStroke(QImage& layer, const QPainterPath& path, const QTransform& toLayer,
                     double width, QRgb color, std::vector<QRect>* inked = nullptr);

} // namespace scrivlet
