// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/CanvasRenderer.h"

#include "editor/canvas/CanvasCrop.h"
#include "editor/canvas/CanvasScene.h"
#include "model/content/Image.h"
#include "model/drawing/DrawingOrder.h"
#include "model/marks/Overlay.h"
#include "model/marks/Selection.h"
#include "platform/base/concurrency/ParallelJobs.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "platform/framework/ui/View.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace {

// A selected mark's handle is a disc of 5 points around a corner, with a hairline rim and a soft
// shadow: all of it lies within this many points of the corner.
constexpr double handleReach = 10;

// Beyond the distance an outline moved, the veil's edge may differ by the antialiasing of its
// clip and by how finely the outline's curves were flattened: two points cover both.
constexpr double veilEdgeMargin = 2;

// The device pixels where the veil may differ once a highlight's outline went from `before` to
// `after`. When the outline only moved by d, every changed point lies within |d| of the old
// edge (the segment from a point to where it came from crosses the edge), so a band along the
// old edge covers the change: a few thin rectangles instead of the outline's whole area. Any
// other change (a resize) takes both outlines' whole bounds.
QRegion veilChange(const QPainterPath& before, const QPainterPath& after, const DeviceGrid& grid)
{
    const QPointF d = after.boundingRect().topLeft() - before.boundingRect().topLeft();
    if (before.translated(d) != after) {
        const Rect both = Rect::fromQt(before.boundingRect().united(after.boundingRect()));
        return QRegion(grid.deviceRectFor(both.insetBy(-veilEdgeMargin, -veilEdgeMargin)));
    }
    const double reach = std::hypot(d.x(), d.y()) + veilEdgeMargin;
    QRegion band;
    for (const QPolygonF& polygon : before.toSubpathPolygons()) {
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            const QPointF& a = polygon[i];
            const QPointF& b = polygon[(i + 1) % polygon.size()];
            const Rect edge(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
                            std::abs(b.y() - a.y()));
            band += grid.deviceRectFor(edge.insetBy(-reach, -reach));
        }
    }
    return band;
}

} // namespace

CanvasRenderer::CanvasRenderer() = default;

CanvasRenderer::~CanvasRenderer() = default;

Rect CanvasRenderer::paintedBounds(const Graphic& graphic)
{
    return DrawingOrder::paintedBounds(graphic);
}

bool CanvasRenderer::isDrawnInBackdrop(const Graphic& graphic)
{
    return DrawingOrder::isPixelated(graphic) || DrawingOrder::isHighlight(graphic);
}

std::vector<Rect> CanvasRenderer::graphicDidChange(const Graphic& graphic, const Rect& rect,
                                                   const GraphicList* graphics)
{
    m_rasters.invalidate(&graphic);
    const auto isPresent = [&] {
        return graphics && std::any_of(graphics->begin(), graphics->end(),
                                       [&](const auto& g) { return g.get() == &graphic; });
    };
    // Its address may come back as another mark's.
    if (&graphic == m_firstLive && !isPresent())
        m_firstLiveGone = true;
    if (DrawingOrder::isHighlight(graphic)) {
        const bool present = isPresent();
        std::vector<Rect> changed = highlightDidChange(graphic, rect, present);
        for (const Rect& r : changed)
            m_markTiles.invalidate(r);
        return changed;
    }
    if (isDrawnInBackdrop(graphic))
        m_backdrop.invalidate(rect);
    else
        m_markTiles.invalidate(rect);
    return {rect};
}

std::vector<Rect> CanvasRenderer::highlightDidChange(const Graphic& graphic, const Rect& rect,
                                                     bool present)
{
    const auto& highlight = static_cast<const Overlay&>(graphic);
    auto known = m_highlights.find(&graphic);
    if (!present) {
        // Gone: its hole in the veil closes, and with the last one the veil goes.
        if (known != m_highlights.end())
            m_highlights.erase(known);
        m_backdrop.invalidate(rect);
        return {rect};
    }
    const KnownHighlight now{highlight.drawingPath(), paintedBounds(graphic)};
    if (known == m_highlights.end()) {
        // Unknown before: it may have been anywhere, so its whole rectangle goes.
        m_highlights.emplace(&graphic, now);
        m_backdrop.invalidate(rect);
        return {rect};
    }
    KnownHighlight before = std::exchange(known->second, now);
    if (before.outline != now.outline)
        m_backdrop.invalidate(veilChange(before.outline, now.outline, m_backdrop.grid()));
    // The veil changed only between the old and the new outline, and the outline itself, with
    // the handles of a selected one, is painted around its bounds.
    const auto withHandles = [&](const KnownHighlight& h) {
        return Rect::fromQt(h.outline.boundingRect()).insetBy(-handleReach, -handleReach);
    };
    return {before.painted.united(withHandles(before)), now.painted.united(withHandles(now))};
}

void CanvasRenderer::backdropDidChange()
{
    m_backdrop.invalidateAll();
    // A mark may draw from the picture.
    m_markTiles.invalidateAll();
    m_highlights.clear();
}

void CanvasRenderer::syncScene(const DeviceGrid& grid, const CanvasScene& scene)
{
    m_rasters.setGrid(grid);
    m_backdrop.setGrid(grid);
    m_markTiles.setGrid(grid);
    syncFirstLive(scene);
    const bool hasHighlight = scene.graphics && DrawingOrder::hasHighlight(*scene.graphics);
    if (hasHighlight != m_hadHighlight) {
        m_backdrop.invalidateAll();
        m_hadHighlight = hasHighlight;
    }
    if (!hasHighlight)
        return;
    // Highlights the veil was drawn with but that never changed since: their outline now is
    // the one the tiles show.
    for (const auto& g : *scene.graphics) {
        if (DrawingOrder::isHighlight(*g) && !m_highlights.contains(g.get()))
            m_highlights.emplace(
                g.get(),
                KnownHighlight{static_cast<const Overlay&>(*g).drawingPath(), paintedBounds(*g)});
    }
}

void CanvasRenderer::paint(QPainter& painter, const QRectF& logicalRect, const DeviceGrid& grid,
                           const CanvasScene& scene)
{
    syncScene(grid, scene);
    const QRect device = grid.deviceRectForLogical(logicalRect);
    if (device.isEmpty())
        return;
    const Rect area = grid.pointRectFor(device);

    makePieces(device, area, scene, false, std::numeric_limits<size_t>::max());
    updateMarkTiles(device, scene, false, std::numeric_limits<size_t>::max());

    // Passes 1 and 2, with the picture under them.
    const auto drawBackdrop = [this, &scene](GraphicsContext& gc, const Rect& part) {
        this->drawBackdrop(gc, part, scene);
    };
    m_backdrop.paint(painter, device, drawBackdrop);
    m_markTiles.paint(painter, device);

    drawMarks(painter, area, grid, scene);
}

bool CanvasRenderer::prefetch(const DeviceGrid& grid, const CanvasScene& scene)
{
    syncScene(grid, scene);
    const QRect device = grid.deviceBounds();
    if (device.isEmpty())
        return false;
    // A batch keeps every thread busy for a few milliseconds, so the window stays responsive
    // between batches.
    const size_t batch = size_t(ParallelJobs::concurrency());
    if (makePieces(device, grid.pointRectFor(device), scene, true, batch))
        return true;
    return updateMarkTiles(device, scene, true, batch);
}

bool CanvasRenderer::updateMarkTiles(const QRect& device, const CanvasScene& scene,
                                     bool prefetching, size_t limit)
{
    if (!scene.graphics)
        return false;
    bool threadSafe = true;
    const std::vector<Rect> painted = prepareForThreads(scene, &threadSafe);
    const MarkTiles::Marks marks{scene.graphics, m_firstLiveIndex, &painted, targetFor(scene),
                                 threadSafe};
    return m_markTiles.update(device, marks, m_rasters, !prefetching, limit);
}

void CanvasRenderer::syncFirstLive(const CanvasScene& scene)
{
    const size_t count = scene.graphics ? scene.graphics->size() : 0;
    const size_t now = firstLiveIndex(scene);
    const Graphic* firstLive = now < count ? (*scene.graphics)[now].get() : nullptr;
    m_firstLiveIndex = now;
    if (firstLive == m_firstLive && !m_firstLiveGone)
        return;
    // The tiles hold the marks under the old one, wherever no change made them stale since: only
    // the marks between the old and the new one are to be added or taken out.
    size_t before = count; // with none drawn live, every mark was flattened
    bool known = !m_firstLiveGone;
    if (known && m_firstLive) {
        before = 0;
        while (before < count && (*scene.graphics)[before].get() != m_firstLive)
            ++before;
        known = before < count;
    }
    if (!known) {
        m_markTiles.invalidateAll();
    } else {
        for (size_t i = std::min(before, now); i < std::max(before, now); ++i) {
            const Graphic& g = *(*scene.graphics)[i];
            if (DrawingOrder::passOf(g) == DrawingPass::Marks)
                m_markTiles.invalidate(paintedBounds(g));
        }
    }
    m_firstLive = firstLive;
    m_firstLiveGone = false;
}

size_t CanvasRenderer::firstLiveIndex(const CanvasScene& scene)
{
    if (!scene.graphics)
        return 0;
    const GraphicList& graphics = *scene.graphics;
    size_t first = graphics.size();
    if (!scene.selectionIndexes.isEmpty())
        first = std::min(first, *scene.selectionIndexes.begin());
    for (size_t i = 0; i < first; ++i) {
        if (graphics[i].get() == scene.creatingGraphic || graphics[i].get() == scene.editingText)
            return i;
    }
    return first;
}

std::vector<Rect> CanvasRenderer::prepareForThreads(const CanvasScene& scene, bool* threadSafe)
{
    *threadSafe = true;
    std::vector<Rect> painted;
    if (!scene.graphics)
        return painted;
    bool anyPixelated = false;
    painted.reserve(scene.graphics->size());
    for (const auto& g : *scene.graphics) {
        painted.push_back(DrawingOrder::prepareForThreads(*g));
        anyPixelated = anyPixelated || DrawingOrder::isPixelated(*g);
    }
    // Without memory for the mosaic every tile would try to make it again, each on its thread.
    if (anyPixelated && scene.image)
        *threadSafe = !scene.image->pixelatedImage().isNull() || scene.image->image().isNull();
    return painted;
}

std::vector<CanvasRenderer::RasterJob>
CanvasRenderer::rasterJobs(const QRect& device, const Rect& area, const CanvasScene& scene,
                           const std::vector<Rect>& painted, bool prefetching)
{
    std::vector<RasterJob> jobs;
    if (!scene.graphics)
        return jobs;
    qsizetype plannedBytes = 0;
    const auto plan = [&](size_t i) {
        const auto& g = (*scene.graphics)[i];
        if (DrawingOrder::passOf(*g) != DrawingPass::Marks || g.get() == scene.creatingGraphic ||
            g.get() == scene.editingText || !painted[i].intersects(area) || m_rasters.find(g))
            return true;
        const QRect rect = m_rasters.rasterRectFor(painted[i]);
        if (rect.isEmpty())
            return true;
        plannedBytes += qsizetype(rect.width()) * rect.height() * 4;
        if (prefetching && !m_rasters.hasRoomFor(plannedBytes))
            return false;
        jobs.push_back({g, rect, {}});
        return true;
    };
    // The marks drawn live first: the flattened ones only fill the room left, so that none is
    // pushed out before the tiles copy it.
    for (size_t i = m_firstLiveIndex; i < scene.graphics->size(); ++i) {
        if (!plan(i))
            return jobs;
    }
    // The flattened marks the stale tiles want, drawn beside the backdrop's tiles rather than
    // after them; the tiles make the others a batch at a time.
    const QRegion stale = m_markTiles.staleRegion(device);
    if (stale.isEmpty())
        return jobs;
    for (size_t i = 0; i < m_firstLiveIndex && i < scene.graphics->size(); ++i) {
        if (!stale.intersects(m_rasters.grid().deviceRectFor(painted[i])))
            continue;
        const size_t before = jobs.size();
        const qsizetype plannedBefore = plannedBytes;
        if (!plan(i) || !m_rasters.hasRoomFor(plannedBytes)) {
            jobs.resize(before);
            plannedBytes = plannedBefore;
            break;
        }
    }
    return jobs;
}

bool CanvasRenderer::makePieces(const QRect& device, const Rect& area, const CanvasScene& scene,
                                bool prefetching, size_t limit)
{
    bool threadSafe = true;
    const std::vector<Rect> painted = prepareForThreads(scene, &threadSafe);
    // Lives until the jobs have run: they hold on to it.
    const CanvasBackdrop::DrawFunction drawBackdrop = [this, &scene](GraphicsContext& gc,
                                                                     const Rect& part) {
        this->drawBackdrop(gc, part, scene);
    };
    // A tile's job and a raster's take the same form.
    using Piece = CanvasBackdrop::Job;
    std::vector<Piece> pieces = m_backdrop.jobsFor(device, drawBackdrop, !prefetching);
    // The marks above the veil that lack a raster, each drawn into its own.
    std::vector<RasterJob> rasters = rasterJobs(device, area, scene, painted, prefetching);
    const DrawingTarget target = targetFor(scene);
    const DeviceGrid grid = m_rasters.grid();
    for (RasterJob& job : rasters) {
        pieces.push_back({[&job, grid, target] {
                              job.raster =
                                  MarkRasterCache::draw(*job.graphic, job.rect, grid, target);
                          },
                          [this, &job] { m_rasters.insert(job.graphic, std::move(job.raster)); },
                          qsizetype(job.rect.width()) * job.rect.height()});
    }
    if (pieces.empty())
        return false;

    // The dearest first, so the batch ends evenly across the threads.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.pixels > b.pixels; });
    const bool leftOver = pieces.size() > limit;
    if (leftOver)
        pieces.resize(limit);
    std::vector<ParallelJobs::Job> jobs;
    jobs.reserve(pieces.size());
    for (Piece& piece : pieces) {
        if (threadSafe)
            jobs.push_back(piece.run);
        else
            piece.run();
    }
    ParallelJobs::run(jobs);
    for (Piece& piece : pieces)
        piece.finish();
    return leftOver;
}

DrawingTarget CanvasRenderer::targetFor(const CanvasScene& scene)
{
    return {scene.view, scene.image, scene.view ? scene.view->frame().size : Size()};
}

// The canvas's part in the drawing order: only what the paint's area touches, a highlight by its
// outline; the mark being created and the text being edited in their own look; the other marks
// above the veil copied from their rasters; and each selected mark's outline and handles right
// above it.
class CanvasRenderer::PaintHooks final : public DrawingOrder::Hooks {
public:
    PaintHooks(CanvasRenderer& renderer, const CanvasScene& scene, const Rect& area,
               const DeviceGrid* grid)
        : m_renderer(renderer), m_scene(scene), m_area(area), m_grid(grid)
    {
    }

    bool isWanted(const Graphic& graphic) const override
    {
        return paintedBounds(graphic).intersects(m_area);
    }

    void drawMark(GraphicsContext& gc, const Graphic& graphic, size_t index, DrawingPass pass,
                  const DrawingTarget& target) override
    {
        // Flattened into the mark tiles.
        if (pass == DrawingPass::Marks && m_grid && index < m_renderer.m_firstLiveIndex)
            return;
        const bool creating = &graphic == m_scene.creatingGraphic;
        const bool editing = &graphic == m_scene.editingText;
        if (pass == DrawingPass::Marks && m_grid && !creating && !editing &&
            copyRaster(gc, index, target))
            return;
        gc.save();
        graphic.drawContentsInView(gc, target, creating, editing);
        gc.restore();
    }

    void didDrawMark(GraphicsContext& gc, const Graphic& graphic, size_t index) override
    {
        if (&graphic == m_scene.creatingGraphic || &graphic == m_scene.editingText ||
            !m_scene.selectionIndexes.contains(index) ||
            !graphic.drawingBounds().intersects(m_area))
            return;
        gc.save();
        graphic.drawSelectionInView(gc, m_scene.view);
        graphic.drawHandlesInView(gc, m_scene.view);
        gc.restore();
    }

private:
    // Copies the mark's raster in device pixels; false when it has none.
    bool copyRaster(GraphicsContext& gc, size_t index, const DrawingTarget& target)
    {
        const auto& g = (*m_scene.graphics)[index];
        const MarkRasterCache::Raster* raster =
            m_renderer.m_rasters.raster(g, paintedBounds(*g), target);
        if (!raster)
            return false;
        QPainter& painter = gc.painter();
        const QTransform live = painter.worldTransform();
        painter.setWorldTransform(QTransform());
        painter.drawImage(m_grid->logicalRectFor(QRect(raster->deviceOrigin, raster->image.size())),
                          raster->image, QRectF(raster->image.rect()));
        painter.setWorldTransform(live);
        return true;
    }

    CanvasRenderer& m_renderer;
    const CanvasScene& m_scene;
    Rect m_area;
    const DeviceGrid* m_grid;
};

void CanvasRenderer::drawBackdrop(GraphicsContext& gc, const Rect& area, const CanvasScene& scene)
{
    if (scene.image)
        DrawingOrder::drawImage(gc, *scene.image);
    if (!scene.videoFrame.isNull())
        gc.drawImage(scene.videoFrame, scene.videoRect);
    if (!scene.graphics)
        return;
    PaintHooks hooks(*this, scene, area, nullptr);
    DrawingOrder::drawUnderVeil(gc, *scene.graphics, targetFor(scene), hooks);
}

void CanvasRenderer::drawMarks(QPainter& painter, const Rect& area, const DeviceGrid& grid,
                               const CanvasScene& scene)
{
    // The special looks are never kept: once the mark is ordinary again it is drawn afresh.
    m_rasters.invalidate(scene.creatingGraphic);
    m_rasters.invalidate(scene.editingText);

    // The context hands the painter back as it found it when it goes.
    GraphicsContext gc(painter, grid.height, grid.scale);
    if (scene.graphics) {
        PaintHooks hooks(*this, scene, area, &grid);
        DrawingOrder::drawAboveVeil(gc, *scene.graphics, targetFor(scene), hooks);
    }
    if (scene.rubberBand)
        scene.rubberBand->drawContentsInView(gc, scene.view);
    if (scene.crop)
        scene.crop->drawContentsInView(gc, scene.view);
}

} // namespace scrivlet
