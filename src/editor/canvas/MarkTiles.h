// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/canvas/CanvasBackdrop.h"
#include "editor/canvas/MarkRasterCache.h"
#include "model/marks/DrawingTarget.h"
#include "model/marks/Graphic.h"

#include <vector>

class QPainter;

namespace scrivlet {

// The ordinary marks above the veil, flattened into tiles on the canvas's device grid: a repaint
// copies a tile whatever the number of marks on it, so it costs what the pixels shown cost, not
// what the marks do. Only the marks under the first one a paint draws live (a selected mark, the
// one being created, the text being edited) are flattened; the renderer draws that one and those
// above it on top.
//
// A stale part of a tile is drawn again from the marks' rasters, in list order. A raster the
// cache keeps is copied; the others are drawn a batch at a time on every core, each mark by one
// thread, kept when the cache has room and copied into the tiles, tile by tile on every core. So
// a first paint holds at most a batch of rasters besides the cache, however many marks there
// are. A mark whose raster would be too large is drawn into each tile it touches, on the calling
// thread.
class MarkTiles {
public:
    static constexpr qsizetype defaultBudgetBytes = qsizetype(192) << 20;
    static constexpr qsizetype defaultBatchBytes = qsizetype(256) << 20;

    explicit MarkTiles(qsizetype budgetBytes = defaultBudgetBytes,
                       qsizetype batchBytes = defaultBatchBytes);

    // A different grid drops every tile.
    void setGrid(const DeviceGrid& grid);
    void invalidate(const Rect& rect);
    void invalidateAll();
    void clear();

    // The marks to flatten: the first `count` of `graphics`, whose painted bounds are `painted`
    // (DrawingOrder::prepareForThreads made them). With `threadSafe` false everything is drawn
    // on the calling thread.
    struct Marks {
        const GraphicList* graphics = nullptr;
        size_t count = 0;
        const std::vector<Rect>* painted = nullptr;
        DrawingTarget target;
        bool threadSafe = true;
    };
    // Brings the tiles of `deviceRect` up to date: with `mayEvict` false at most `limit` tiles,
    // none beyond the budget. Answers whether stale parts were left over.
    bool update(const QRect& deviceRect, const Marks& marks, MarkRasterCache& rasters,
                bool mayEvict, size_t limit = size_t(-1));
    // Copies the tiles of `deviceRect`, brought up to date first, onto `painter` (the widget's own
    // y-down points, untransformed).
    void paint(QPainter& painter, const QRect& deviceRect);

    // The device pixels of `deviceRect` an update would draw: stale, or of tiles not made yet.
    QRegion staleRegion(const QRect& deviceRect) const { return m_tiles.staleRegion(deviceRect); }

    size_t tileCount() const { return m_tiles.tileCount(); }
    qsizetype bytes() const { return m_tiles.bytes(); }

private:
    using Part = CanvasBackdrop::StalePart;
    // A mark of a batch, with its raster once made.
    struct Entry {
        size_t index = 0;
        // Where its raster goes; the raster itself once kept or made.
        QRect rect;
        MarkRasterCache::Raster raster;
    };
    void drawParts(std::vector<Part>& parts, const Marks& marks, MarkRasterCache& rasters);
    void copyBatch(std::vector<Part>& parts, const std::vector<Entry>& batch, bool threadSafe);
    void drawDirect(std::vector<Part>& parts, const Graphic& graphic, const Rect& painted,
                    const DrawingTarget& target);

    CanvasBackdrop m_tiles;
    qsizetype m_batchBytes;
};

} // namespace scrivlet
