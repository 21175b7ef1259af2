// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/drawing/DrawingOrder.h"

#include "model/content/Image.h"
#include "model/marks/Overlay.h"
#include "platform/drawing/graphics/GraphicsContext.h"

#include <QPainter>

#include <algorithm>

namespace scrivlet {

bool DrawingOrder::Hooks::isWanted(const Graphic&) const
{
    return true;
}

void DrawingOrder::Hooks::drawMark(GraphicsContext& gc, const Graphic& graphic, size_t, DrawingPass,
                                   const DrawingTarget& target)
{
    gc.save();
    graphic.drawContentsInView(gc, target, false, false);
    gc.restore();
}

void DrawingOrder::Hooks::didDrawMark(GraphicsContext&, const Graphic&, size_t) {}

bool DrawingOrder::isPixelated(const Graphic& graphic)
{
    return graphic.graphicClass().drawingPass == DrawingPass::Pixelated;
}

bool DrawingOrder::isHighlight(const Graphic& graphic)
{
    return dynamic_cast<const Overlay*>(&graphic) != nullptr;
}

DrawingPass DrawingOrder::passOf(const Graphic& graphic)
{
    // The veil is no mark's pass: a kind draws under it or above it.
    return isPixelated(graphic) ? DrawingPass::Pixelated : DrawingPass::Marks;
}

bool DrawingOrder::hasHighlight(const GraphicList& graphics)
{
    return std::any_of(graphics.begin(), graphics.end(),
                       [](const auto& g) { return isHighlight(*g); });
}

Rect DrawingOrder::paintedBounds(const Graphic& graphic)
{
    if (const auto* highlight = dynamic_cast<const Overlay*>(&graphic)) {
        // The outline and the shadow inside it are clipped to the outline's outer edge; one
        // more point covers the antialiased rim.
        constexpr double rim = 1;
        const double grow = highlight->strokeWidth() / 2 + rim;
        return highlight->pathBounds().insetBy(-grow, -grow);
    }
    return graphic.drawingBounds();
}

Rect DrawingOrder::prepareForThreads(const Graphic& graphic)
{
    graphic.drawingBounds();
    if (const auto* highlight = dynamic_cast<const Overlay*>(&graphic))
        highlight->drawingPath();
    return paintedBounds(graphic);
}

void DrawingOrder::drawImage(GraphicsContext& gc, const Image& image)
{
    const Picture& picture = image.image();
    if (picture.isNull())
        return;
    gc.save();
    gc.painter().setRenderHint(QPainter::SmoothPixmapTransform, true);
    gc.painter().setCompositionMode(QPainter::CompositionMode_SourceOver);
    gc.drawImage(picture.pixels(), Rect(Point(0, 0), picture.pointSize()), 1.0);
    gc.restore();
}

void DrawingOrder::drawUnderVeil(GraphicsContext& gc, const GraphicList& graphics,
                                 const DrawingTarget& target, Hooks& hooks)
{
    for (size_t i = 0; i < graphics.size(); ++i) {
        const Graphic& g = *graphics[i];
        if (passOf(g) == DrawingPass::Pixelated && hooks.isWanted(g))
            hooks.drawMark(gc, g, i, DrawingPass::Pixelated, target);
    }

    // The veil here depends only on the highlights that are wanted: one the area lies wholly
    // outside of cuts nothing out of it. With none wanted, any one highlight still gives the
    // plain veil. Clipping to fewer outlines keeps the tiles of a busy canvas cheap.
    GraphicList highlights;
    std::shared_ptr<Graphic> anyHighlight;
    for (const auto& g : graphics) {
        if (!isHighlight(*g))
            continue;
        if (!anyHighlight)
            anyHighlight = g;
        if (hooks.isWanted(*g))
            highlights.push_back(g);
    }
    if (!anyHighlight)
        return;
    if (highlights.empty())
        highlights.push_back(anyHighlight);
    Overlay::drawOverlayForGraphics(gc, highlights, target.canvasSize);
}

void DrawingOrder::drawAboveVeil(GraphicsContext& gc, const GraphicList& graphics,
                                 const DrawingTarget& target, Hooks& hooks)
{
    for (size_t i = 0; i < graphics.size(); ++i) {
        const Graphic& g = *graphics[i];
        if (passOf(g) == DrawingPass::Marks && hooks.isWanted(g))
            hooks.drawMark(gc, g, i, DrawingPass::Marks, target);
        hooks.didDrawMark(gc, g, i);
    }
}

void DrawingOrder::draw(GraphicsContext& gc, const GraphicList& graphics,
                        const DrawingTarget& target)
{
    Hooks everything;
    gc.save();
    drawUnderVeil(gc, graphics, target, everything);
    drawAboveVeil(gc, graphics, target, everything);
    gc.restore();
}

} // namespace scrivlet
