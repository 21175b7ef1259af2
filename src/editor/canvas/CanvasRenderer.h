// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/canvas/CanvasBackdrop.h"
#include "editor/canvas/DeviceGrid.h"
#include "editor/canvas/MarkRasterCache.h"
#include "editor/canvas/MarkTiles.h"
#include "model/drawing/DrawingOrder.h"

#include <QPainterPath>
#include <QRectF>

#include <unordered_map>
#include <vector>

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
// Passes 1 and 2 with the picture are the backdrop, kept in tiles (CanvasBackdrop). The marks of
// pass 3 under the first one drawn live (selected, being created, or the text being edited) are
// flattened into tiles of their own (MarkTiles), so a repaint costs what its pixels cost however
// many marks there are; that mark and those above it are copied from rasters of their own
// (MarkRasterCache). Whoever changes what the canvas shows tells the renderer (graphicDidChange,
// backdropDidChange) as well as asking for the repaint.
//
// A paint first makes the tiles and rasters it lacks, all at once on every core (ParallelJobs):
// they are independent pictures, and the first paint of a document needs a hundred of them.
// What the paint does not show (the canvas scrolled out of view, marks there) is made
// afterwards in small batches (prefetch), so scrolling finds it ready. While a batch runs the
// main thread waits, so nothing changes the marks; each mark is drawn by one thread at a time,
// and what several threads read (a highlight's outline, the pixelated picture, every mark's
// bounds) is built beforehand on the main thread.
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
    // and the backdrop in `rect` when the mark is drawn in it. Also for marks that come and go;
    // `graphics` are the marks shown now. Answers what must be painted again.
    //
    // A highlight is the exception: its bounds are the whole canvas, but a change of it changes
    // the veil only where its outline went, so only the band its edge swept is drawn again in
    // the backdrop, and only its outline's old and new place is painted again. One that comes or
    // goes repaints everything (the veil may appear or vanish with it).
    std::vector<Rect> graphicDidChange(const Graphic& graphic, const Rect& rect,
                                       const GraphicList* graphics);
    // The picture or the movie's frame changed.
    void backdropDidChange();

    // The area a mark paints: its drawing bounds; for a highlight, only its outline.
    static Rect paintedBounds(const Graphic& graphic);
    // Pixelated areas and highlights (through the veil) are drawn in the backdrop.
    static bool isDrawnInBackdrop(const Graphic& graphic);

    // Makes one batch of the tiles and rasters the canvas does not show yet, within the caches'
    // budgets (nothing shown is pushed out for them). Answers whether more is left to make.
    bool prefetch(const DeviceGrid& grid, const CanvasScene& scene);

    MarkRasterCache& rasters() { return m_rasters; }
    CanvasBackdrop& backdrop() { return m_backdrop; }
    MarkTiles& markTiles() { return m_markTiles; }

private:
    class PaintHooks;
    struct KnownHighlight {
        QPainterPath outline;
        Rect painted;
    };
    // A raster a paint or a prefetch lacks, and where it is drawn meanwhile.
    struct RasterJob {
        std::shared_ptr<Graphic> graphic;
        QRect rect;
        MarkRasterCache::Raster raster;
    };
    static DrawingTarget targetFor(const CanvasScene& scene);
    // Builds on this thread what the threads of a batch all read (every mark's bounds, each
    // highlight's outline, the mosaic), and answers each mark's painted bounds; `threadSafe`
    // turns false when that could not be done (no memory for the mosaic).
    static std::vector<Rect> prepareForThreads(const CanvasScene& scene, bool* threadSafe);
    // The index of the first mark drawn live: the first selected one, the one being created or
    // the text being edited; the number of marks when there is none.
    static size_t firstLiveIndex(const CanvasScene& scene);
    // Makes stale the tiles where the marks flattened change with the first mark drawn live.
    void syncFirstLive(const CanvasScene& scene);
    std::vector<RasterJob> rasterJobs(const QRect& device, const Rect& area,
                                      const CanvasScene& scene, const std::vector<Rect>& painted,
                                      bool prefetching);
    void syncScene(const DeviceGrid& grid, const CanvasScene& scene);
    // Makes the backdrop of `device` and the rasters of the marks wanted in `area` that are
    // missing, in parallel. For a prefetch at most `limit` pieces, none beyond the budgets;
    // answers whether pieces were left over.
    bool makePieces(const QRect& device, const Rect& area, const CanvasScene& scene,
                    bool prefetching, size_t limit);
    // Brings the mark tiles of `device` up to date: for a prefetch at most `limit` tiles, none
    // beyond the budget. Answers whether tiles were left over.
    bool updateMarkTiles(const QRect& device, const CanvasScene& scene, bool prefetching,
                         size_t limit);
    std::vector<Rect> highlightDidChange(const Graphic& graphic, const Rect& rect, bool present);
    void drawBackdrop(GraphicsContext& gc, const Rect& area, const CanvasScene& scene);
    void drawMarks(QPainter& painter, const Rect& area, const DeviceGrid& grid,
                   const CanvasScene& scene);

    MarkRasterCache m_rasters;
    CanvasBackdrop m_backdrop;
    MarkTiles m_markTiles;
    // The first mark drawn live when the mark tiles were last brought up to date (null: none);
    // the tiles hold every mark under it, so another one makes them all stale.
    const Graphic* m_firstLive = nullptr;
    // It left the document since.
    bool m_firstLiveGone = false;
    size_t m_firstLiveIndex = 0;
    // Where each highlight's outline was last known to lie, for the part of the veil it changes.
    std::unordered_map<const Graphic*, KnownHighlight> m_highlights;
    // The veil covers the whole canvas as soon as there is one highlight and goes with the last.
    bool m_hadHighlight = false;
};

} // namespace scrivlet
