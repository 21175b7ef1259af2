// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/MarkTiles.h"

#include "model/drawing/DrawingOrder.h"
#include "model/drawing/MarkRasterizer.h"
#include "platform/base/concurrency/ParallelJobs.h"
#include "platform/drawing/graphics/GraphicsContext.h"

#include <QPainter>

namespace scrivlet {

namespace {

qsizetype bytesOf(const QRect& r)
{
    return qsizetype(r.width()) * r.height() * 4;
}

void runAll(const std::vector<ParallelJobs::Job>& jobs, bool threadSafe)
{
    if (threadSafe) {
        ParallelJobs::run(jobs);
        return;
    }
    for (const ParallelJobs::Job& job : jobs)
        job();
}

void clipTo(QPainter& painter, const QRegion& todo)
{
    // A region of one rectangle is clipped as a plain rectangle rather than as a region.
    if (todo.rectCount() == 1)
        painter.setClipRect(todo.boundingRect());
    else
        painter.setClipRegion(todo);
}

} // namespace

MarkTiles::MarkTiles(qsizetype budgetBytes, qsizetype batchBytes)
    : m_tiles(budgetBytes), m_batchBytes(batchBytes)
{
}

void MarkTiles::setGrid(const DeviceGrid& grid)
{
    m_tiles.setGrid(grid);
}

void MarkTiles::invalidate(const Rect& rect)
{
    m_tiles.invalidate(rect);
}

void MarkTiles::invalidateAll()
{
    m_tiles.invalidateAll();
}

void MarkTiles::clear()
{
    m_tiles.clear();
}

bool MarkTiles::update(const QRect& deviceRect, const Marks& marks, MarkRasterCache& rasters,
                       bool mayEvict, size_t limit)
{
    std::vector<Part> parts = m_tiles.staleParts(deviceRect, mayEvict, limit);
    if (parts.empty())
        return false;
    drawParts(parts, marks, rasters);
    // Reaching `limit` parts means more stale tiles may remain, so true asks the caller to call
    // update again.
    return parts.size() >= limit;
}

void MarkTiles::paint(QPainter& painter, const QRect& deviceRect)
{
    // Whatever update left stale is drawn empty rather than left as it was.
    m_tiles.paint(painter, deviceRect, [](GraphicsContext&, const Rect&) {});
}

void MarkTiles::drawParts(std::vector<Part>& parts, const Marks& marks, MarkRasterCache& rasters)
{
    QRegion stale;
    for (Part& part : parts) {
        QPainter painter(part.image);
        // Source composition writes the transparent fill as it is; the default SourceOver would
        // leave the old pixels behind it.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : part.todo)
            painter.fillRect(r, Qt::transparent);
        stale += part.todo.translated(part.tile.topLeft());
    }
    const DeviceGrid grid = m_tiles.grid();
    std::vector<Entry> batch;
    qsizetype batchBytes = 0;
    // Makes the batch's missing rasters, keeps those the cache has room for, and copies the
    // batch into the tiles.
    const auto flush = [&] {
        std::vector<ParallelJobs::Job> jobs;
        for (Entry& entry : batch) {
            if (entry.raster.image.isNull()) {
                // The job holds a reference to its entry, so the batch must not grow while the
                // jobs run. The grid is captured by copy.
                jobs.push_back([&entry, &marks, grid] {
                    entry.raster = MarkRasterCache::draw(*(*marks.graphics)[entry.index],
                                                         entry.rect, grid, marks.target);
                });
            }
        }
        runAll(jobs, marks.threadSafe);
        for (const Entry& entry : batch) {
            const auto& graphic = (*marks.graphics)[entry.index];
            // hasRoomFor evicts nothing, so filling tiles only uses free space and never pushes
            // out a raster kept for live painting.
            if (!rasters.contains(graphic.get()) &&
                rasters.hasRoomFor(bytesOf(entry.raster.image.rect())))
                rasters.insert(graphic, entry.raster);
        }
        copyBatch(parts, batch, marks.threadSafe);
        batch.clear();
        batchBytes = 0;
    };
    for (size_t i = 0; i < marks.count; ++i) {
        const auto& graphic = (*marks.graphics)[i];
        // Marks that are not in the Marks pass are not drawn into these tiles.
        if (DrawingOrder::passOf(*graphic) != DrawingPass::Marks)
            continue;
        const Rect& painted = (*marks.painted)[i];
        // A mark that touches no stale pixel is skipped without drawing anything, even when it has
        // no raster yet.
        if (!stale.intersects(grid.deviceRectFor(painted)))
            continue;
        if (const MarkRasterCache::Raster* kept = rasters.find(graphic)) {
            batch.push_back({i, QRect(kept->deviceOrigin, kept->image.size()), *kept});
            continue;
        }
        const QRect rect = rasters.rasterRectFor(painted);
        if (rect.isEmpty()) {
            // Too large for a raster: drawn in its turn, into each tile.
            flush();
            drawDirect(parts, *graphic, painted, marks.target);
            continue;
        }
        // The check only flushes a non-empty batch, so a single raster larger than m_batchBytes
        // still forms a batch of its own.
        if (batchBytes + bytesOf(rect) > m_batchBytes && !batch.empty())
            flush();
        batch.push_back({i, rect, {}});
        batchBytes += bytesOf(rect);
    }
    // This final flush copies the marks that are still batched after the loop; the parts are
    // finished only after it.
    flush();
    for (Part& part : parts)
        part.finish();
}

void MarkTiles::copyBatch(std::vector<Part>& parts, const std::vector<Entry>& batch,
                          bool threadSafe)
{
    if (batch.empty())
        return;
    std::vector<ParallelJobs::Job> jobs;
    jobs.reserve(parts.size());
    for (Part& part : parts) {
        // Each job writes only its own part's image. It copies the entries in batch order, so
        // later marks land over earlier ones.
        jobs.push_back([&part, &batch] {
            const QRect bounds = part.todo.boundingRect();
            QPainter painter(part.image);
            clipTo(painter, part.todo);
            for (const Entry& entry : batch) {
                const QImage& image = entry.raster.image;
                // The raster's canvas position is moved into tile pixels. For example, an origin
                // of (100, 50) on a tile at (64, 0) gives (36, 50).
                const QRect where(entry.raster.deviceOrigin - part.tile.topLeft(), image.size());
                if (!image.isNull() && where.intersects(bounds))
                    painter.drawImage(where.topLeft(), image);
            }
        });
    }
    // Each tile by one thread; the rasters are only read.
    runAll(jobs, threadSafe);
}

void MarkTiles::drawDirect(std::vector<Part>& parts, const Graphic& graphic, const Rect& painted,
                           const DrawingTarget& target)
{
    const DeviceGrid& grid = m_tiles.grid();
    const QRect device = grid.deviceRectFor(painted);
    for (Part& part : parts) {
        // The mark's canvas rectangle is moved into tile pixels before it is intersected with the
        // part's stale region.
        const QRegion todo = part.todo.intersected(device.translated(-part.tile.topLeft()));
        if (todo.isEmpty())
            continue;
        MarkRasterizer::draw(*part.image, part.tile.topLeft(), grid.height, grid.scale, graphic,
                             target, [&todo](GraphicsContext& gc) {
                                 // The clip in the tile's own pixels.
                                 QPainter& painter = gc.painter();
                                 const QTransform user = painter.worldTransform();
                                 // A clip is mapped through the world transform in effect, so the
                                 // transform is cleared while clipping and put back afterwards for
                                 // the mark's own drawing.
                                 painter.setWorldTransform(QTransform());
                                 clipTo(painter, todo);
                                 painter.setWorldTransform(user);
                             });
    }
}

} // namespace scrivlet
