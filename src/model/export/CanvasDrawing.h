// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Graphic.h"
#include "platform/geometry/Size.h"

namespace scrivlet {

class GraphicsContext;
class Image;

// The two drawing passes a canvas is made of, shared by the canvas view and the export so a
// saved picture shows what the editor shows: the picture, then the marks.
//
// The marks go down in three passes over the list, in its order: every pixelated area; then,
// when there is any highlight, the one veil of all highlights (Overlay::drawOverlayForGraphics);
// then every other mark, the highlights' own outlines included. The veil therefore dims the
// mosaic like the picture, and every arrow, shape or text lies above it, undimmed.
class CanvasDrawing {
public:
    // The whole picture at the origin at its size in points, in a saved state, source-over at
    // full opacity, filtered bilinearly when it is scaled.
    static void drawImage(GraphicsContext& gc, const Image& image);

    // The marks on a canvas of `canvasSize` points, each in a saved state of its own, drawn for
    // no view and neither being created nor edited, so no handle or outline of a selection
    // shows. `image` is the picture the pixelated areas paint from.
    static void drawGraphics(GraphicsContext& gc, const GraphicList& graphics, Size canvasSize,
                             Image* image);

    // Whether any of `graphics` is a highlight (either kind).
    static bool hasOverlay(const GraphicList& graphics);
};

} // namespace scrivlet
