// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The canvas painted the plainest way Qt allows: every pass drawn live through one QPainter onto
// the target, in the drawing order an export follows, with nothing kept between paints and no
// work on other threads. The tests hold the editor's renderer to its pictures, and the canvas
// benchmark times it as the anchor the renderer's caches must beat. Header-only, so both take it
// without a library of their own.

#include "editor/canvas/CanvasCrop.h"
#include "editor/canvas/CanvasScene.h"
#include "editor/canvas/DeviceGrid.h"
#include "model/drawing/DrawingOrder.h"
#include "model/marks/Selection.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "platform/framework/ui/View.h"

#include <QPainter>

namespace scrivlet {

class PlainCanvasPainter {
public:
    // Paints the part `logicalRect` (widget points, y down) of the canvas on `grid` through
    // `painter`, whose user space is the widget's own.
    static void paint(QPainter& painter, const QRectF& logicalRect, const DeviceGrid& grid,
                      const CanvasScene& scene)
    {
        const QRect device = grid.deviceRectForLogical(logicalRect);
        if (device.isEmpty())
            return;
        const Rect area = grid.pointRectFor(device);
        painter.save();
        painter.setClipRect(grid.logicalRectFor(device), Qt::IntersectClip);
        {
            GraphicsContext gc(painter, grid.height, grid.scale);
            if (scene.image)
                DrawingOrder::drawImage(gc, *scene.image);
            if (!scene.videoFrame.isNull())
                gc.drawImage(scene.videoFrame, scene.videoRect);
            if (scene.graphics) {
                const DrawingTarget target{scene.view, scene.image,
                                           scene.view ? scene.view->frame().size : Size()};
                Hooks hooks(scene, area);
                DrawingOrder::drawUnderVeil(gc, *scene.graphics, target, hooks);
                DrawingOrder::drawAboveVeil(gc, *scene.graphics, target, hooks);
            }
            if (scene.rubberBand)
                scene.rubberBand->drawContentsInView(gc, scene.view);
            if (scene.crop)
                scene.crop->drawContentsInView(gc, scene.view);
        }
        painter.restore();
    }

private:
    // The marks the area touches (a highlight by its outline), the one being created and the
    // text being edited in their own look, each selected mark's outline and handles right above
    // it.
    class Hooks final : public DrawingOrder::Hooks {
    public:
        Hooks(const CanvasScene& scene, const Rect& area) : m_scene(scene), m_area(area) {}

        bool isWanted(const Graphic& graphic) const override
        {
            return DrawingOrder::paintedBounds(graphic).intersects(m_area);
        }

        void drawMark(GraphicsContext& gc, const Graphic& graphic, size_t, DrawingPass,
                      const DrawingTarget& target) override
        {
            gc.save();
            graphic.drawContentsInView(gc, target, &graphic == m_scene.creatingGraphic,
                                       &graphic == m_scene.editingText);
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
        const CanvasScene& m_scene;
        Rect m_area;
    };
};

} // namespace scrivlet
