// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Graphic.h"

#include <QPainterPath>

#include <optional>

namespace scrivlet {

// What outlined shapes and highlights share: four corner handles (RectangleHandles) spanning a
// rectangle, an outline of the leaf's kind fitted into it, and a hit band around that outline.
// Only the band hits, so marks under the inside stay reachable. The two families differ in
// z-order, drawing bounds and drawing.
class OutlinedRectangle : public Graphic {
public:
    std::optional<QCursor> cursorForHandle(int handle) const override;
    int resizeByMovingHandle(int handle, Point delta, Point location,
                             Qt::KeyboardModifiers modifiers = {}) override;
    void translateWithDelta(Point delta, Point location) override;

    QStringList keyPathsForSettableValues() const override;
    QStringList keysForValuesToObserveForUndo() const override;

    void drawSelectionInView(GraphicsContext&, const View*) const override {}
    bool isContentsUnderPoint(Point p) const override;
    bool isContentsInRect(const Rect& r) const override;
    // Kept when the outline covers more than 15 square points, a zero side counting as 1.
    bool didGetCreated() const override;

    // The outline's line width: 2, 4 or 8 points by size.
    double strokeWidth() const { return strokeWidthForSize(size()); }
    // The outline, and the band around it that hit-testing uses; built on first use and dropped
    // whenever the handles or the size change.
    const QPainterPath& drawingPath() const;
    const QPainterPath& hitTestPath() const;
    // The outline's bounds, kept with the outline.
    const Rect& pathBounds() const;

protected:
    using Graphic::Graphic;

    // The class-level answers every leaf shares; they differ only in name and factory.
    static GraphicClass makeDescriptor(const QString& name, decltype(GraphicClass::create) create);

    // The outline of the leaf's kind fitted into r: r itself or its inscribed oval.
    virtual QPainterPath outlineInRect(const Rect& r) const = 0;
    void geometryDidChange() override;

private:
    mutable std::optional<QPainterPath> m_drawingPath;
    mutable std::optional<Rect> m_pathBounds;
    mutable std::optional<QPainterPath> m_hitTestPath;
};

} // namespace scrivlet
