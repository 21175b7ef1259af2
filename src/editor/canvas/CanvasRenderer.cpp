// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/CanvasRenderer.h"

#include "editor/canvas/CanvasCrop.h"
#include "editor/canvas/CanvasScene.h"
#include "model/content/Image.h"
#include "model/drawing/DrawingOrder.h"
#include "model/marks/Overlay.h"
#include "model/marks/Selection.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/View.h"

#include <QPainter>

namespace scrivlet {

namespace {

// A highlight inks its outline and the shadow inside it, both clipped to the outline's outer
// edge; one more point covers the antialiased rim.
constexpr double highlightRim = 1;

} // namespace

CanvasRenderer::CanvasRenderer() = default;

CanvasRenderer::~CanvasRenderer() = default;

Rect CanvasRenderer::paintedBounds(const Graphic& graphic)
{
    if (const auto* highlight = dynamic_cast<const Overlay*>(&graphic)) {
        const double grow = highlight->strokeWidth() / 2 + highlightRim;
        return highlight->pathBounds().insetBy(-grow, -grow);
    }
    return graphic.drawingBounds();
}

bool CanvasRenderer::isDrawnInBackdrop(const Graphic& graphic)
{
    return DrawingOrder::isPixelated(graphic) || DrawingOrder::isHighlight(graphic);
}

void CanvasRenderer::setCachingEnabled(bool on)
{
    m_caching = on;
    m_rasters.clear();
    m_backdrop.invalidateAll();
}

void CanvasRenderer::graphicDidChange(const Graphic& graphic, const Rect& rect)
{
    m_rasters.invalidate(&graphic);
    if (DrawingOrder::isHighlight(graphic)) {
        const Rect now = paintedBounds(graphic);
        auto [known, isNew] = m_highlightBounds.try_emplace(&graphic, now);
        // Unknown before: it may have been anywhere, so its whole rectangle goes.
        m_backdrop.invalidate(isNew ? rect : known->second);
        m_backdrop.invalidate(now);
        known->second = now;
    } else if (isDrawnInBackdrop(graphic)) {
        m_backdrop.invalidate(rect);
    }
}

void CanvasRenderer::backdropDidChange()
{
    m_backdrop.invalidateAll();
    m_highlightBounds.clear();
}

void CanvasRenderer::paint(QPainter& painter, const QRectF& logicalRect, const DeviceGrid& grid,
                           const CanvasScene& scene)
{
    m_rasters.setGrid(grid);
    m_backdrop.setGrid(grid);
    const QRect device = grid.deviceRectForLogical(logicalRect);
    if (device.isEmpty())
        return;
    const Rect area = grid.pointRectFor(device);
    const bool hasHighlight = scene.graphics && DrawingOrder::hasHighlight(*scene.graphics);
    if (hasHighlight != m_hadHighlight) {
        m_backdrop.invalidateAll();
        m_hadHighlight = hasHighlight;
    }

    // Passes 1 and 2, with the picture under them.
    const auto drawBackdrop = [this, &scene](GraphicsContext& gc, const Rect& part) {
        this->drawBackdrop(gc, part, scene);
    };
    if (m_caching) {
        m_backdrop.paint(painter, device, drawBackdrop);
    } else {
        painter.save();
        painter.setClipRect(grid.logicalRectFor(device), Qt::IntersectClip);
        {
            GraphicsContext gc(painter, grid.height, grid.scale);
            drawBackdrop(gc, area);
        }
        painter.restore();
    }

    drawMarks(painter, area, grid, scene);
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
        const bool creating = &graphic == m_scene.creatingGraphic;
        const bool editing = &graphic == m_scene.editingText;
        if (pass == DrawingPass::Marks && m_grid && m_renderer.m_caching && !creating &&
            !editing && copyRaster(gc, index, target))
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
