// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/Overlay.h"

#include "model/ModelConstants.h"
#include "platform/drawing/graphics/GraphicsContext.h"

namespace scrivlet {

namespace {

const Color veilColor = Color::white(0, 0.33);

// Soft and centred, so clipped to the outline it reads as a shadow cast inward by the rim.
Shadow innerShadow(double scaleFactor)
{
    return {Color::white(0, 0.7), Point(0, 0), 2 * scaleFactor};
}

} // namespace

void Overlay::drawOverlayForGraphics(GraphicsContext& gc, const GraphicList& graphics,
                                     Size canvasSize)
{
    const Rect canvas(Point(0, 0), canvasSize);
    QPainterPath canvasPath;
    canvasPath.addRect(canvas.toQt());

    // Each highlight cuts itself out of the clip (canvas plus outline, even-odd), so the clip
    // ends as the canvas minus the union of them all and the one fill below darkens an overlap
    // of two dimmed areas only once. Clipping to one outline at a time rather than to the
    // growing set keeps this linear in the number of highlights.
    gc.save();
    bool anyHighlight = false;
    for (const auto& g : graphics) {
        const auto* highlight = dynamic_cast<const Overlay*>(g.get());
        if (!highlight)
            continue;
        QPainterPath cutOut = canvasPath;
        cutOut.addPath(highlight->drawingPath());
        gc.clipToPath(cutOut, FillRule::EvenOdd);
        anyHighlight = true;
    }
    if (anyHighlight)
        gc.fillRect(canvas, veilColor);
    gc.restore();
}

Rect Overlay::drawingBounds() const
{
    const Size canvas = canvasSize();
    return canvas == Size() ? Rect() : Rect(Point(0, 0), canvas);
}

void Overlay::drawContentsInView(GraphicsContext& gc, const DrawingTarget&, bool, bool) const
{
    const QPainterPath& path = drawingPath();
    gc.save();
    if (hasShadow()) {
        // Clipped to the outer edge of the stroke, only the half of the shadow that falls inside
        // the outline shows.
        const double half = strokeWidth() / 2;
        gc.clipToPath(outlineInRect(Rect::fromQt(path.boundingRect()).insetBy(-half, -half)));
        // Not kept: the clip's antialiased edge would fall once on the outline over its shadow
        // rather than on each of them, a visible step at the rim.
        gc.setShadow(innerShadow(gc.scaleFactor()));
    }
    if (!path.isEmpty()) {
        gc.setLineWidth(strokeWidth());
        gc.strokePath(path, color());
    }
    gc.restore();
}

} // namespace scrivlet
