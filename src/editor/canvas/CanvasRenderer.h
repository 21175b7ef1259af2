// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/canvas/CanvasBackdrop.h"
#include "editor/canvas/DeviceGrid.h"
#include "editor/canvas/MarkRasterCache.h"
#include "model/drawing/DrawingOrder.h"

#include <QRectF>

#include <unordered_map>

class QPainter;

namespace scrivlet {

class Graphic;
struct CanvasScene;

// Paints the canvas y-up through a GraphicsContext: the picture (or the movie's frame) and the
// marks in the drawing order every export follows (DrawingOrder), then the rubber band and the
// crop over everything. Each mark is followed by its selection outline and handles when it is
// selected (a selected pixelated area gets them above the veil); the mark being created and the
// text being edited are drawn in their own look, without handles.
// Only what the paint's area touches is drawn; a highlight counts by its outline there, since
// its drawing bounds are the whole canvas for the sake of its veil.
//
// Passes 1 and 2 with the picture are the backdrop, kept in tiles (CanvasBackdrop); the marks
// of pass 3 are copied from rasters of their own (MarkRasterCache). Whoever changes what the
// canvas shows tells the renderer (graphicDidChange, backdropDidChange) as well as asking for the
// repaint.
class CanvasRenderer {
public:
    CanvasRenderer();
    ~CanvasRenderer();
    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;

    // Paints the part `logicalRect` (the widget's y-down points) of a canvas on `grid` through
    // `painter`, whose user space is the widget's own.
    void paint(QPainter& painter, const QRectF& logicalRect, const DeviceGrid& grid,
               const CanvasScene& scene);

    // A mark now draws differently somewhere in `rect` (its old or new bounds): its raster goes,
    // and the backdrop in `rect` when the mark is drawn in it. Also for marks that come and go.
    //
    // A highlight is the exception: its bounds are the whole canvas, but moving it changes the
    // veil only where it was and where it is now, so only those parts of the backdrop are drawn
    // again (the repaint still covers the canvas; copying it is cheap).
    void graphicDidChange(const Graphic& graphic, const Rect& rect);
    // The picture or the movie's frame changed.
    void backdropDidChange();

    // The area a mark paints: its drawing bounds; for a highlight, only its outline.
    static Rect paintedBounds(const Graphic& graphic);
    // Pixelated areas and highlights (through the veil) are drawn in the backdrop.
    static bool isDrawnInBackdrop(const Graphic& graphic);

    // With caching off every pass is drawn live, as an export draws it; for comparisons.
    void setCachingEnabled(bool on);
    bool isCachingEnabled() const { return m_caching; }

    MarkRasterCache& rasters() { return m_rasters; }
    CanvasBackdrop& backdrop() { return m_backdrop; }

private:
    class PaintHooks;
    static DrawingTarget targetFor(const CanvasScene& scene);
    void drawBackdrop(GraphicsContext& gc, const Rect& area, const CanvasScene& scene);
    void drawMarks(QPainter& painter, const Rect& area, const DeviceGrid& grid,
                   const CanvasScene& scene);

    MarkRasterCache m_rasters;
    CanvasBackdrop m_backdrop;
    // Where each highlight was last known to paint, for the part of the veil it changes.
    std::unordered_map<const Graphic*, Rect> m_highlightBounds;
    // The veil covers the whole canvas as soon as there is one highlight and goes with the last.
    bool m_hadHighlight = false;
    bool m_caching = true;
};

} // namespace scrivlet
