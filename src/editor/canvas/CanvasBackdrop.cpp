// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/CanvasBackdrop.h"

#include "platform/drawing/graphics/GraphicsContext.h"

#include <QPainter>

#include <algorithm>

namespace scrivlet {

namespace {

qsizetype bytesOf(const QSize& size)
{
    // Four bytes a pixel, as in the tiles' premultiplied ARGB32 format; widening before
    // multiplying keeps large sizes from overflowing int. A full 512 by 512 tile is 1,048,576
    // bytes, so the default budget holds 192 of them.
    return qsizetype(size.width()) * size.height() * 4;
}

} // namespace

CanvasBackdrop::CanvasBackdrop(qsizetype budgetBytes)
    : m_budget(std::max<qsizetype>(budgetBytes, 0))
{
}

CanvasBackdrop::~CanvasBackdrop() = default;

void CanvasBackdrop::setGrid(const DeviceGrid& grid)
{
    // The same grid keeps its tiles; any other grid drops them all, because every tile's pixels
    // and position belong to the old grid.
    if (grid == m_grid)
        return;
    m_tiles.clear();
    m_bytes = 0;
    m_grid = grid;
}

void CanvasBackdrop::invalidate(const Rect& rect)
{
    const QRect device = m_grid.deviceRectFor(rect);
    if (device.isEmpty())
        return;
    // Only existing tiles record staleness, in their own pixels; a tile made later starts fully
    // stale anyway.
    for (auto& [key, tile] : m_tiles) {
        const QRect r = tileRect(key);
        const QRect stale = device.intersected(r);
        if (!stale.isEmpty())
            tile.stale += stale.translated(-r.topLeft());
    }
}

void CanvasBackdrop::invalidate(const QRegion& region)
{
    const QRegion device = region.intersected(m_grid.deviceBounds());
    if (device.isEmpty())
        return;
    for (auto& [key, tile] : m_tiles) {
        const QRect r = tileRect(key);
        const QRegion stale = device.intersected(r);
        if (!stale.isEmpty())
            tile.stale += stale.translated(-r.topLeft());
    }
}

void CanvasBackdrop::clear()
{
    m_tiles.clear();
    m_bytes = 0;
}

void CanvasBackdrop::invalidateAll()
{
    // Keeps the memory and marks every pixel for redrawing, unlike clear().
    for (auto& [key, tile] : m_tiles)
        tile.stale = QRegion(tile.image.rect());
}

QRect CanvasBackdrop::tileRect(const Key& key) const
{
    // Edge tiles are cut to the canvas: with bounds 1200 pixels wide, column 2 covers x 1024 to
    // 1199, only 176 pixels wide.
    return QRect(key.first * tileSize, key.second * tileSize, tileSize, tileSize)
        .intersected(m_grid.deviceBounds());
}

void CanvasBackdrop::paint(QPainter& painter, const QRect& deviceRect, const DrawFunction& draw)
{
    const QRect area = deviceRect.intersected(m_grid.deviceBounds());
    if (area.isEmpty())
        return;
    // right() and bottom() are inclusive, so pixel 511 falls in column 0 and pixel 512 in column
    // 1.
    const int firstColumn = area.left() / tileSize;
    const int lastColumn = area.right() / tileSize;
    const int firstRow = area.top() / tileSize;
    const int lastRow = area.bottom() / tileSize;
    painter.save();
    // The tiles hold finished pixels: copied as they are, over whatever lies beneath.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const Key key{column, row};
            const QRect r = tileRect(key);
            const QRect part = area.intersected(r);
            // An existing tile needs no room. Passing the painted area keeps all tiles on screen
            // from eviction, so tiles already drawn in this loop stay valid.
            makeRoomFor(m_tiles.contains(key) ? 0 : bytesOf(r.size()), area);
            Tile* t = tile(key);
            // A tile whose image could not be allocated is skipped, leaving its part unpainted.
            if (!t)
                continue;
            const QRect local = part.translated(-r.topLeft());
            refresh(key, *t, local, draw);
            // Copies only the requested part of the tile, mapped back from device pixels to the
            // painter's points.
            painter.drawImage(m_grid.logicalRectFor(part), t->image, QRectF(local));
        }
    }
    painter.restore();
}

CanvasBackdrop::Tile* CanvasBackdrop::tile(const Key& key)
{
    if (auto it = m_tiles.find(key); it != m_tiles.end()) {
        // Each use takes a fresh clock value; makeRoomFor evicts the smallest.
        it->second.lastUse = ++m_clock;
        return &it->second;
    }
    const QRect r = tileRect(key);
    QImage image(r.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return nullptr;
    Tile& t = m_tiles[key];
    t.image = std::move(image);
    // A new tile is fully stale, so refresh draws whatever part the caller needs.
    t.stale = QRegion(t.image.rect());
    t.lastUse = ++m_clock;
    // Counted by the tile's size; eviction subtracts the image's size, which is the same because
    // the image was made from it.
    m_bytes += bytesOf(r.size());
    return &t;
}

void CanvasBackdrop::refresh(const Key& key, Tile& tile, const QRect& needed,
                             const DrawFunction& draw)
{
    // Only the needed stale pixels are drawn; the rest of the tile stays stale for a later paint.
    const QRegion todo = tile.stale.intersected(needed);
    if (todo.isEmpty())
        return;
    drawRegion(tileRect(key), tile.image, todo, draw);
    tile.stale -= todo;
}

void CanvasBackdrop::drawRegion(const QRect& r, QImage& image, const QRegion& todo,
                                const DrawFunction& draw) const
{
    // One pass, clipped to the stale parts: every draw pass has a fixed cost, and the stale
    // parts of a tile are few (the old and new place of a mark, the band a highlight's edge
    // swept), so the pass covers their bounding box but draws only inside them.
    const QRect local = todo.boundingRect();
    QPainter painter(&image);
    // Source mode makes the transparent fill replace the old pixels instead of blending over them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& part : todo)
        painter.fillRect(part, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (todo.rectCount() == 1)
        painter.setClipRect(local);
    else
        painter.setClipRegion(todo);
    // The tile's top row is device row r.top() of the canvas.
    GraphicsContext gc(painter, m_grid.height - r.top() / m_grid.scale, m_grid.scale);
    // Shifts canvas points so the tile's left edge lands at the image's x 0.
    gc.translate(-r.left() / m_grid.scale, 0);
    // The bounding box goes back from tile pixels to device pixels, then to canvas points, as
    // DrawFunction expects.
    draw(gc, m_grid.pointRectFor(local.translated(r.topLeft())));
}

std::vector<CanvasBackdrop::Job> CanvasBackdrop::jobsFor(const QRect& deviceRect,
                                                         const DrawFunction& draw, bool mayEvict)
{
    std::vector<Job> jobs;
    for (StalePart& part : staleParts(deviceRect, mayEvict)) {
        const QRect bounds = part.todo.boundingRect();
        // `part` is copied into the job but `draw` is captured by reference, so `draw` must
        // outlive every run.
        jobs.push_back(
            {[this, part, &draw] { drawRegion(part.tile, *part.image, part.todo, draw); },
             part.finish, qsizetype(bounds.width()) * bounds.height()});
    }
    return jobs;
}

std::vector<CanvasBackdrop::StalePart> CanvasBackdrop::staleParts(const QRect& deviceRect,
                                                                  bool mayEvict, size_t limit)
{
    std::vector<StalePart> parts;
    const QRect area = deviceRect.intersected(m_grid.deviceBounds());
    if (area.isEmpty())
        return parts;
    for (int row = area.top() / tileSize; row <= area.bottom() / tileSize; ++row) {
        for (int column = area.left() / tileSize; column <= area.right() / tileSize; ++column) {
            // Stops before the tile that would exceed `limit`; later tiles are not even made.
            if (parts.size() >= limit)
                return parts;
            const Key key{column, row};
            const QRect r = tileRect(key);
            if (!m_tiles.contains(key)) {
                const qsizetype size = bytesOf(r.size());
                // Without eviction, a missing tile that would overflow the budget stays missing;
                // staleRegion still reports its pixels.
                if (mayEvict)
                    makeRoomFor(size, area);
                else if (m_bytes + size > m_budget)
                    continue;
            }
            Tile* t = tile(key);
            if (!t)
                continue;
            const QRegion todo = t->stale.intersected(area.intersected(r).translated(-r.topLeft()));
            if (todo.isEmpty())
                continue;
            // Map nodes stay where they are while no tile is added or dropped.
            parts.push_back({&t->image, r, todo, [t, todo] { t->stale -= todo; }});
        }
    }
    return parts;
}

QRegion CanvasBackdrop::staleRegion(const QRect& deviceRect) const
{
    QRegion stale;
    const QRect area = deviceRect.intersected(m_grid.deviceBounds());
    if (area.isEmpty())
        return stale;
    for (int row = area.top() / tileSize; row <= area.bottom() / tileSize; ++row) {
        for (int column = area.left() / tileSize; column <= area.right() / tileSize; ++column) {
            const Key key{column, row};
            const QRect r = tileRect(key);
            const auto it = m_tiles.find(key);
            // A tile not made yet counts as stale over all of its part of the area.
            if (it == m_tiles.end())
                stale += area.intersected(r);
            else
                stale += it->second.stale.translated(r.topLeft()).intersected(area);
        }
    }
    return stale;
}

void CanvasBackdrop::makeRoomFor(qsizetype bytes, const QRect& keepDeviceRect)
{
    // A request of zero bytes evicts nothing. Otherwise it evicts one tile per pass until the new
    // bytes fit, each pass scanning every tile.
    while (bytes > 0 && m_bytes + bytes > m_budget) {
        // The oldest tile the paint in progress does not need.
        auto oldest = m_tiles.end();
        for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it) {
            if (tileRect(it->first).intersects(keepDeviceRect))
                continue;
            if (oldest == m_tiles.end() || it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        if (oldest == m_tiles.end())
            return; // everything kept is on screen: go over the budget rather than flicker
        m_bytes -= bytesOf(oldest->second.image.size());
        m_tiles.erase(oldest);
    }
}

} // namespace scrivlet
