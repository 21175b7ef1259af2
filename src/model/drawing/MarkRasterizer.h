// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/DrawingTarget.h"

#include <QImage>
#include <QPoint>

#include <functional>

namespace scrivlet {

class Graphic;
class GraphicsContext;

// One mark drawn into a raster of its own that lies on a device's pixel grid: the raster's pixels
// are the pixels the mark draws on that device over the same place, so the raster is copied there
// without resampling. The canvas keeps such rasters between frames and an export draws them on
// every core; both draw them here, so a mark comes out the same in either.
class MarkRasterizer {
public:
    // Applies to a context the user-space changes the device's own context was given.
    using SetUp = std::function<void(GraphicsContext&)>;

    // Draws `graphic` into `raster`, whose top-left pixel is the device pixel `origin`, on a
    // device of `pointHeight` points (y up) at `pixelScale` pixels a point. Draws over what the
    // raster holds: it is given clear. Touches nothing but the raster and what the mark keeps of
    // its own drawing, so different marks may be drawn on several threads at once.
    static void draw(QImage& raster, QPoint origin, double pointHeight, double pixelScale,
                     const Graphic& graphic, const DrawingTarget& target, const SetUp& setUp = {});
};

} // namespace scrivlet
