// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/DrawingTarget.h"
#include "model/marks/OutlinedRectangle.h"

namespace scrivlet {

// An outlined rectangle or oval (the Rectangle and Oval tools), drawn with the mark shadow, which
// falls both outside and inside the outline.
class Shape : public OutlinedRectangle {
public:
    int zIndex() const override { return 3; }
    Rect drawingBounds() const override;
    void drawContentsInView(GraphicsContext& gc, const DrawingTarget& target, bool isBeingCreated,
                            bool isBeingEdited) const override;

protected:
    using OutlinedRectangle::OutlinedRectangle;
};

} // namespace scrivlet
