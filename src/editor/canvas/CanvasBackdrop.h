// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/canvas/DeviceGrid.h"

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class QPainter;

namespace scrivlet {

class GraphicsContext;

// Tiles of pixels on the canvas's device grid, drawn as they are shown and kept within a budget.
// The renderer keeps two sets: the backdrop, and the marks flattened above it (MarkTiles).
//
// The backdrop is what lies under every ordinary mark, kept as pixels: the picture (or the movie's
// frame), the pixelated areas and the one dimming veil of the highlights. All of it changes rarely
// compared with the marks above it, and drawing it is the dearest part of a repaint (a 5K picture,
// a veil over all of it), so it is drawn once into tiles on the canvas's device grid and copied
// from there.
//
// Tiles are made as the canvas shows them, so a huge picture costs only the memory of what has
// been looked at, within a budget (least recently used first). A change marks an area stale;
// the next paint that shows part of it draws that part again, and only that part.
class CanvasBackdrop {
public:
    static constexpr int tileSize = 512;
    static constexpr qsizetype defaultBudgetBytes = qsizetype(192) << 20;

    // Draws the backdrop of the area `rect` (y-up canvas points) into a context set up in canvas
    // points, clipped to that area.
    using DrawFunction = std::function<void(GraphicsContext& gc, const Rect& rect)>;

    explicit CanvasBackdrop(qsizetype budgetBytes = defaultBudgetBytes);
    ~CanvasBackdrop();

    // A different grid drops every tile.
    void setGrid(const DeviceGrid& grid);
    const DeviceGrid& grid() const { return m_grid; }

    void invalidate(const Rect& rect);
    // Marks the device pixels of `region` stale.
    void invalidate(const QRegion& region);
    void invalidateAll();
    // Drops every tile.
    void clear();

    // Copies the backdrop of `deviceRect` onto `painter` (whose user space must be the widget's
    // own y-down points, untransformed), drawing first whatever of it is stale or not made yet.
    void paint(QPainter& painter, const QRect& deviceRect, const DrawFunction& draw);

    // A piece of the canvas that wants drawing (here, one tile's stale part): `run` draws it, on
    // any thread; `finish` then records it on the calling thread. Tiles are independent of each
    // other, so their jobs may run at once, as long as `draw` only reads what it shares.
    struct Job {
        std::function<void()> run;
        std::function<void()> finish;
        // Device pixels drawn, to hand out the dearest first.
        qsizetype pixels = 0;
    };
    // The jobs that bring every tile of `deviceRect` up to date, making the missing tiles.
    // With `mayEvict` false no tile is made beyond the budget; with it true tiles outside
    // `deviceRect` make room, as a paint does. Nothing may change the backdrop until the jobs
    // are run and finished.
    std::vector<Job> jobsFor(const QRect& deviceRect, const DrawFunction& draw, bool mayEvict);

    // A tile's part that wants drawing, for a caller that draws it in steps of its own: the
    // tile's pixels, where they lie on the grid, and the stale part (in the tile's own pixels).
    // The tile is fresh again once `finish` is called. The same rules as for jobsFor hold.
    struct StalePart {
        QImage* image = nullptr;
        QRect tile;
        QRegion todo;
        std::function<void()> finish;
    };
    // The stale parts of the tiles of `deviceRect`, making the missing tiles (`mayEvict` as for
    // jobsFor); at most `limit` of them.
    std::vector<StalePart> staleParts(const QRect& deviceRect, bool mayEvict,
                                      size_t limit = size_t(-1));

    // The device pixels of `deviceRect` that are stale, or in tiles not made yet.
    QRegion staleRegion(const QRect& deviceRect) const;

    size_t tileCount() const { return m_tiles.size(); }
    qsizetype bytes() const { return m_bytes; }

private:
    using Key = std::pair<int, int>;
    struct Tile {
        QImage image;
        // Stale pixels, in the tile's own coordinates.
        QRegion stale;
        std::uint64_t lastUse = 0;
    };

    Tile* tile(const Key& key);
    void refresh(const Key& key, Tile& tile, const QRect& needed, const DrawFunction& draw);
    void drawRegion(const QRect& r, QImage& image, const QRegion& todo,
                    const DrawFunction& draw) const;
    QRect tileRect(const Key& key) const;
    void makeRoomFor(qsizetype bytes, const QRect& keepDeviceRect);

    qsizetype m_budget;
    DeviceGrid m_grid;
    std::map<Key, Tile> m_tiles;
    qsizetype m_bytes = 0;
    std::uint64_t m_clock = 0;
};

} // namespace scrivlet
