// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/CanvasRenderer.h"

#include "editor/canvas/CanvasCrop.h"
#include "editor/canvas/CanvasScene.h"
#include "model/content/Image.h"
#include "model/export/CanvasDrawing.h"
#include "model/marks/Overlay.h"
#include "model/marks/Pixelate.h"
#include "model/marks/Selection.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/View.h"

#include <QPainter>

namespace scrivlet {

namespace {

bool isPixelate(const Graphic& g)
{
    return dynamic_cast<const Pixelate*>(&g) != nullptr;
}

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
    return isPixelate(graphic) || dynamic_cast<const Overlay*>(&graphic) != nullptr;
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
    if (dynamic_cast<const Overlay*>(&graphic)) {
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
    const bool hasHighlight = scene.graphics && CanvasDrawing::hasOverlay(*scene.graphics);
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

void CanvasRenderer::drawBackdrop(GraphicsContext& gc, const Rect& area,
                                  const CanvasScene& scene) const
{
    if (scene.image)
        CanvasDrawing::drawImage(gc, *scene.image);
    if (!scene.videoFrame.isNull())
        gc.drawImage(scene.videoFrame, scene.videoRect);
    if (!scene.graphics)
        return;
    const GraphicList& graphics = *scene.graphics;
    const DrawingTarget target{scene.view, scene.image};
    for (const auto& g : graphics) {
        if (!isPixelate(*g) || !g->drawingBounds().intersects(area))
            continue;
        gc.save();
        g->drawContentsInView(gc, target, g.get() == scene.creatingGraphic,
                              g.get() == scene.editingText);
        gc.restore();
    }

    // The veil here depends only on the highlights that reach into the area: one the area lies
    // wholly outside of cuts nothing out of it. With none reaching in, any one highlight still
    // gives the plain veil. Clipping to fewer outlines keeps the tiles of a busy canvas cheap.
    GraphicList highlights;
    const Graphic* anyHighlight = nullptr;
    for (const auto& g : graphics) {
        if (!dynamic_cast<const Overlay*>(g.get()))
            continue;
        if (!anyHighlight)
            anyHighlight = g.get();
        if (paintedBounds(*g).intersects(area))
            highlights.push_back(g);
    }
    if (!anyHighlight)
        return;
    if (highlights.empty()) {
        for (const auto& g : graphics) {
            if (g.get() == anyHighlight)
                highlights.push_back(g);
        }
    }
    const Size canvasSize = scene.view ? scene.view->frame().size : Size();
    Overlay::drawOverlayForGraphics(gc, highlights, canvasSize);
}

void CanvasRenderer::drawMarks(QPainter& painter, const Rect& area, const DeviceGrid& grid,
                               const CanvasScene& scene)
{
    // The special looks are never kept: once the mark is ordinary again it is drawn afresh.
    m_rasters.invalidate(scene.creatingGraphic);
    m_rasters.invalidate(scene.editingText);

    // The context hands the painter back as it found it when it goes.
    GraphicsContext gc(painter, grid.height, grid.scale);
    const QTransform live = painter.worldTransform();
    if (scene.graphics) {
        const GraphicList& graphics = *scene.graphics;
        const DrawingTarget target{scene.view, scene.image};
        for (size_t i = 0; i < graphics.size(); ++i) {
            const auto& g = graphics[i];
            const bool creating = g.get() == scene.creatingGraphic;
            const bool editing = g.get() == scene.editingText;
            const Rect painted = isPixelate(*g) ? Rect() : paintedBounds(*g);
            if (painted.intersects(area)) {
                const MarkRasterCache::Raster* raster = m_caching && !creating && !editing
                                                            ? m_rasters.raster(g, painted, target)
                                                            : nullptr;
                if (raster) {
                    painter.setWorldTransform(QTransform());
                    painter.drawImage(
                        grid.logicalRectFor(QRect(raster->deviceOrigin, raster->image.size())),
                        raster->image, QRectF(raster->image.rect()));
                    painter.setWorldTransform(live);
                } else {
                    gc.save();
                    g->drawContentsInView(gc, target, creating, editing);
                    gc.restore();
                }
            }
            if (creating || editing || !scene.selectionIndexes.contains(i) ||
                !g->drawingBounds().intersects(area))
                continue;
            gc.save();
            g->drawSelectionInView(gc, scene.view);
            g->drawHandlesInView(gc, scene.view);
            gc.restore();
        }
    }
    if (scene.rubberBand)
        scene.rubberBand->drawContentsInView(gc, scene.view);
    if (scene.crop)
        scene.crop->drawContentsInView(gc, scene.view);
}

} // namespace scrivlet
