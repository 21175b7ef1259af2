// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/DrawingTarget.h"
#include "model/marks/Graphic.h"

#include <QPainterPath>

#include <optional>

namespace scrivlet {

// What the arrow and the line share: two end points (handles 0 and 1), dragging either end with
// 45-degree snapping while Shift is held, a filled outline drawn under the mark shadow, and a hit
// area that is that outline stroked 10 points wide plus the filled outline itself.
//
// The outline and the hit path are built on first use and dropped whenever the handles or the size
// change, so a redisplay after a drag or a restyle draws the new shape.
class Arrow : public Graphic {
public:
    // The filled outline, built by the concrete kind when it is first asked for.
    const QPainterPath& drawingPath() const;
    // The outline stroked exactly 10 points wide (butt caps, miter joins, limit 10): the band
    // around the outline that hits, whatever the mark's own width.
    const QPainterPath& hitTestPath() const;

    std::optional<QCursor> cursorForHandle(int handle) const override;
    int zIndex() const override { return 3; }

    // Moves the dragged end to `location` (snapped about the other end while Shift is down) and
    // answers the same handle: an arrow never turns over. The delta is not used.
    int resizeByMovingHandle(int handle, Point delta, Point location,
                             Qt::KeyboardModifiers modifiers = {}) override;
    void translateWithDelta(Point delta, Point location) override;

    QStringList keyPathsForSettableValues() const override;
    QStringList keysForValuesToObserveForUndo() const override;

    Rect drawingBounds() const override;
    void drawContentsInView(GraphicsContext& gc, const DrawingTarget& target, bool isBeingCreated,
                            bool isBeingEdited) const override;
    // A selected arrow shows only its handles.
    void drawSelectionInView(GraphicsContext&, const View*) const override {}
    bool isContentsUnderPoint(Point p) const override;
    bool isContentsInRect(const Rect& r) const override;
    // Kept only when the ends lie more than 7 points apart: a click without a drag makes nothing.
    bool didGetCreated() const override;

protected:
    explicit Arrow(const GraphicClass& cls) : Graphic(cls) {}

    // The class-level answers both kinds share; they differ only in name and factory.
    static GraphicClass makeDescriptor(const QString& name, decltype(GraphicClass::create) create);

    // The closed outline in canvas coordinates, from the current handles and size.
    virtual QPainterPath buildDrawingPath() const = 0;
    void geometryDidChange() override;

    // The unit vectors of the frame that runs from `from` towards `to`: `along` points at `to`,
    // `across` is `along` turned a quarter turn clockwise. Two equal points give the upright
    // frame (along +y), which is where a zero angle puts it.
    struct Frame {
        Point along;
        Point across;
        double length = 0;
    };
    static Frame frameBetween(Point from, Point to);

private:
    mutable std::optional<QPainterPath> m_drawingPath;
    mutable std::optional<Rect> m_drawingBounds;
    mutable std::optional<QPainterPath> m_hitTestPath;
};

} // namespace scrivlet
