// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Graphic.h"

namespace scrivlet {

// A rectangular area hidden behind a coarse mosaic. The mark pixelates nothing itself: the
// picture keeps one pixelated copy of itself (Image::pixelatedImage) and every pixelated area
// paints the part of that copy under its rectangle, so the cells line up with the picture, not
// with the mark, and moving or resizing an area recomputes nothing.
//
// Areas lie below every other kind of mark. Colour, shadow and size play no part, except that
// the size widens the drawing bounds like any mark's.
class Pixelate final : public Graphic {
public:
    static const GraphicClass& descriptor();

    // The mosaic area: origin at handle 0, width to handle 1, height to handle 3.
    Rect rect() const;

    std::optional<QCursor> cursorForHandle(int handle) const override;
    int zIndex() const override { return 1; }
    int resizeByMovingHandle(int handle, Point delta, Point location,
                             Qt::KeyboardModifiers modifiers = {}) override;
    void translateWithDelta(Point delta, Point location) override;
    // None: the colour, size and outline controls never touch a pixelated area.
    QStringList keyPathsForSettableValues() const override { return {}; }
    QStringList keysForValuesToObserveForUndo() const override;
    Rect drawingBounds() const override;
    // Paints the pixelated copy of the target's picture under rect(), also while the area is
    // still being dragged out. Without a picture it covers the area with an opaque grey and logs
    // a warning: the content it is meant to hide must never show.
    void drawContentsInView(GraphicsContext& gc, const DrawingTarget& target, bool isBeingCreated,
                            bool isBeingEdited) const override;
    void drawSelectionInView(GraphicsContext& gc, const View* view) const override;
    bool isContentsUnderPoint(Point p) const override { return rect().contains(p); }
    bool isContentsInRect(const Rect& r) const override { return rect().intersects(r); }
    bool didGetCreated() const override;

private:
    Pixelate() : Graphic(descriptor()) {}
    friend class Graphic;
};

} // namespace scrivlet
