// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/drawing/MarkRasterizer.h"

#include "model/marks/Graphic.h"
#include "platform/drawing/graphics/GraphicsContext.h"

#include <QPainter>

namespace scrivlet {

void MarkRasterizer::draw(QImage& raster, QPoint origin, double pointHeight, double pixelScale,
                          const Graphic& graphic, const DrawingTarget& target, const SetUp& setUp)
{
    QPainter painter(&raster);
    // The device's own transform moved by whole pixels, so every pixel of the mark falls where it
    // falls on the device, pixel-grid alignment included.
    painter.translate(-origin.x(), -origin.y());
    GraphicsContext gc(painter, pointHeight, pixelScale);
    if (setUp)
        setUp(gc);
    gc.save();
    graphic.drawContentsInView(gc, target, false, false);
    gc.restore();
}

} // namespace scrivlet
