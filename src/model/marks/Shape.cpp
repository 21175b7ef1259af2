// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/Shape.h"

#include "model/ModelConstants.h"
#include "platform/drawing/graphics/GraphicsContext.h"

namespace scrivlet {

// The bounds follow the stroked path, widened by the mark margin, rather than the bare corners.
Rect Shape::drawingBounds() const
{
    return boundsWithMargin(pathBounds());
}

void Shape::drawContentsInView(GraphicsContext& gc, const DrawingTarget&, bool, bool) const
{
    gc.save();
    // The shadow is set before the stroke so it applies to it; restore() removes both the shadow
    // and the line width afterwards.
    if (hasShadow())
        setMarkShadow(gc);
    gc.setLineWidth(strokeWidth());
    gc.strokePath(drawingPath(), color());
    gc.restore();
}

} // namespace scrivlet
