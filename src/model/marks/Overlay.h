// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/DrawingTarget.h"
#include "model/marks/OutlinedRectangle.h"
#include "platform/base/geometry/Size.h"

namespace scrivlet {

// A highlight (the Rectangle Overlay and Oval Overlay tools): a rectangle or oval outlined like a
// shape, whose inside stays clear while everything else on the picture is dimmed. The dimming is
// one veil for all highlights together (drawOverlayForGraphics), drawn by the canvas and the
// export before the marks; the mark itself draws only its outline, with a soft shadow that falls
// inside it. Handles, resizing, moving and hit-testing are those of every outlined rectangle.
class Overlay : public OutlinedRectangle {
public:
    // Dims the canvas of `canvasSize` points with 33 % black everywhere outside the highlights
    // among `graphics`, however they overlap: every dimmed point is dimmed exactly once, and the
    // veil reaches the centre line of each outline. Marks of other kinds are passed over; with no
    // highlight at all it draws nothing (callers only call it when there is one, but a veil over
    // the whole picture for an empty list would be a surprise to the next caller).
    static void drawOverlayForGraphics(GraphicsContext& gc, const GraphicList& graphics,
                                       Size canvasSize);

    int zIndex() const override { return 2; }
    // The whole canvas: the veil changes everywhere when a highlight changes. The zero rectangle
    // while the mark lies on no canvas (it is then never hit).
    Rect drawingBounds() const override;
    // The outline, with a shadow clipped to the outline's outer edge (the leaf's own kind of
    // outline, so an oval clips to an oval): only its inner half shows.
    void drawContentsInView(GraphicsContext& gc, const DrawingTarget& target, bool isBeingCreated,
                            bool isBeingEdited) const override;

protected:
    using OutlinedRectangle::OutlinedRectangle;
};

} // namespace scrivlet
