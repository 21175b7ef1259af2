// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Graphic.h"

#include <QPainterPath>

#include <optional>

namespace scrivlet {

// An outlined rectangle or oval (the Rectangle and Oval tools). The mark is its four corner
// handles (RectangleHandles); the leaves only say which outline fits in the rectangle they span.
// Only the band around the outline hits, so marks under the inside of a shape stay reachable.
class Shape : public Graphic {
public:

    std::optional<QCursor> cursorForHandle(int handle) const override;
    int zIndex() const override { return 3; }
    int resizeByMovingHandle(int handle, Point delta, Point location) override;
    void translateWithDelta(Point delta, Point location) override;

    QStringList keyPathsForSettableValues() const override;
    QStringList keysForValuesToObserveForUndo() const override;

    Rect drawingBounds() const override;
    void drawContentsInView(GraphicsContext& gc, const View* view, bool isBeingCreated,
                            bool isBeingEdited) const override;
    void drawSelectionInView(GraphicsContext&, const View*) const override {}
    bool isContentsUnderPoint(Point p) const override;
    bool isContentsInRect(const Rect& r) const override;
    bool didGetCreated() const override;

    // The outline's line width: 2, 4 or 8 points by size.
    double strokeWidth() const { return strokeWidthForSize(size()); }
    // The outline, and the band around it that hit-testing uses; built on first use and dropped
    // whenever the handles or the size change.
    const QPainterPath& drawingPath() const;
    const QPainterPath& hitTestPath() const;

protected:
    using Graphic::Graphic;

    // The class-level answers both leaves share; they differ only in name and factory.
    static GraphicClass makeDescriptor(const QString& name, decltype(GraphicClass::create) create);

    // The outline of the leaf's kind fitted into r: r itself or its inscribed oval.
    virtual QPainterPath outlineInRect(const Rect& r) const = 0;
    void geometryDidChange() override;

private:
    mutable std::optional<QPainterPath> m_drawingPath;
    mutable std::optional<QPainterPath> m_hitTestPath;
};

} // namespace scrivlet
