// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/canvas/DeviceGrid.h"
#include "model/marks/DrawingTarget.h"
#include "model/marks/Graphic.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace scrivlet {

// Each mark drawn once into a raster of its own, shadow included, and copied to the screen from
// there. Drawing a mark costs from a fraction of a millisecond (a shape) to several (a long pen
// stroke, blurred shadows); copying its pixels costs next to nothing, so a canvas of two hundred
// marks repaints within a frame. A raster is kept on the canvas's device grid, made for one
// backing scale and one canvas size; a change of either drops them all.
//
// A raster covers the mark's painted area within the canvas (a mark reaching far beyond the
// picture is cut at its edge, where nothing is shown anyway), so its size is bounded by the
// canvas. Rasters are kept within a memory budget, the least recently used going first; a mark
// whose raster alone would take more than a slice of the budget is never cached and is drawn
// live instead.
//
// The canvas drops a mark's raster whenever the mark announces a change of its drawing contents
// or bounds, and when it leaves the document.
class MarkRasterCache {
public:
    static constexpr qsizetype defaultBudgetBytes = qsizetype(256) << 20;

    explicit MarkRasterCache(qsizetype budgetBytes = defaultBudgetBytes);
    ~MarkRasterCache();
    MarkRasterCache(const MarkRasterCache&) = delete;
    MarkRasterCache& operator=(const MarkRasterCache&) = delete;

    // The grid rasters are made on; a different one drops every raster.
    void setGrid(const DeviceGrid& grid);
    const DeviceGrid& grid() const { return m_grid; }

    struct Raster {
        QImage image;
        // Where the raster's top-left pixel goes on the canvas's device grid.
        QPoint deviceOrigin;
    };
    // The raster of `graphic`, whose painted area is `paintedBounds` (y-up points), drawn now if
    // it is not kept yet. Null when the mark paints nothing on the canvas, or when its raster
    // would be too large to keep: the caller then draws it live.
    const Raster* raster(const std::shared_ptr<Graphic>& graphic, const Rect& paintedBounds,
                         const DrawingTarget& target);

    // The raster kept for `graphic`, or null; draws nothing.
    const Raster* find(const std::shared_ptr<Graphic>& graphic);
    // The device pixels a raster of a mark painting `paintedBounds` covers; empty when such a
    // raster is not kept (nothing on the canvas, or too large).
    QRect rasterRectFor(const Rect& paintedBounds) const;
    // Whether `bytes` more fit without pushing a raster out.
    bool hasRoomFor(qsizetype bytes) const;
    // Draws the raster of `graphic` over `deviceRect` (from rasterRectFor) on `grid`. Touches no
    // cache, so rasters of different marks may be drawn on several threads at once.
    static Raster draw(const Graphic& graphic, const QRect& deviceRect, const DeviceGrid& grid,
                       const DrawingTarget& target);
    // Keeps a raster drawn for `graphic` on the present grid, making room for it.
    const Raster* insert(const std::shared_ptr<Graphic>& graphic, Raster raster);

    void invalidate(const Graphic* graphic);
    void clear();

    bool contains(const Graphic* graphic) const;
    size_t count() const { return m_entries.size(); }
    qsizetype bytes() const { return m_bytes; }

private:
    struct Entry {
        std::weak_ptr<Graphic> graphic;
        Raster raster;
        std::uint64_t lastUse = 0;
    };

    void makeRoomFor(qsizetype bytes);

    qsizetype m_budget;
    DeviceGrid m_grid;
    std::unordered_map<const Graphic*, Entry> m_entries;
    qsizetype m_bytes = 0;
    std::uint64_t m_clock = 0;
};

} // namespace scrivlet
