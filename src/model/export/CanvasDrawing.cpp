// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/CanvasDrawing.h"

#include "model/content/Image.h"
#include "model/marks/Overlay.h"
#include "model/marks/Pixelate.h"
#include "platform/graphics/GraphicsContext.h"

#include <QPainter>

#include <algorithm>

namespace scrivlet {

namespace {

// Each mark is drawn between save and restore, so a clip, transform or pen it sets stays with it.
// The two false flags say it is neither being created nor edited, so no handle or selection
// outline is drawn.
void drawOne(GraphicsContext& gc, const Graphic& graphic, const DrawingTarget& target)
{
    gc.save();
    graphic.drawContentsInView(gc, target, false, false);
    gc.restore();
}

} // namespace

void CanvasDrawing::drawImage(GraphicsContext& gc, const Image& image)
{
    const Picture& picture = image.image();
    if (picture.isNull())
        return;
    gc.save();
    // Smooth pixmap transform filters the picture bilinearly when the context scales it.
    // Source-over is set here so that a composition mode the caller left on the painter does not
    // apply.
    gc.painter().setRenderHint(QPainter::SmoothPixmapTransform, true);
    gc.painter().setCompositionMode(QPainter::CompositionMode_SourceOver);
    gc.drawImage(picture.pixels(), Rect(Point(0, 0), picture.pointSize()), 1.0);
    gc.restore();
}

bool CanvasDrawing::hasOverlay(const GraphicList& graphics)
{
    return std::any_of(graphics.begin(), graphics.end(), [](const auto& g) {
        return dynamic_cast<const Overlay*>(g.get()) != nullptr;
    });
}

void CanvasDrawing::drawGraphics(GraphicsContext& gc, const GraphicList& graphics, Size canvasSize,
                                 Image* image)
{
    // There is no view, only the picture the pixelated areas read their pixels from.
    const DrawingTarget target{nullptr, image};
    gc.save();
    // First pass: only the pixelated areas, so that the veil drawn next dims them along with the
    // picture.
    for (const auto& g : graphics) {
        if (dynamic_cast<const Pixelate*>(g.get()))
            drawOne(gc, *g, target);
    }
    // The veil is drawn once for all highlights, and only when there is at least one.
    if (hasOverlay(graphics))
        Overlay::drawOverlayForGraphics(gc, graphics, canvasSize);
    // Last pass: every mark that is not pixelated, highlights included, in list order. All of them
    // lie above the veil, undimmed.
    for (const auto& g : graphics) {
        if (!dynamic_cast<const Pixelate*>(g.get()))
            drawOne(gc, *g, target);
    }
    gc.restore();
}

} // namespace scrivlet
