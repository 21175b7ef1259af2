// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Graphic.h"
#include "platform/geometry/Size.h"

#include <QPainterPath>

#include <optional>

namespace scrivlet {

// A highlight (the Rectangle Overlay and Oval Overlay tools): a rectangle or oval outlined like a
// shape, whose inside stays clear while everything else on the picture is dimmed. The dimming is
// one veil for all highlights together (drawOverlayForGraphics), drawn by the canvas and the
// export before the marks; the mark itself draws only its outline, with a soft shadow that falls
// inside it. Handles, resizing, moving and hit-testing are a shape's (RectangleHandles).
class Overlay : public Graphic {
public:

    // Dims the canvas of `canvasSize` points with 33 % black everywhere outside the highlights
    // among `graphics`, however they overlap: every dimmed point is dimmed exactly once, and the
    // veil reaches the centre line of each outline. Marks of other kinds are passed over; with no
    // highlight at all it draws nothing (callers only call it when there is one, but a veil over
    // the whole picture for an empty list would be a surprise to the next caller).
    static void drawOverlayForGraphics(GraphicsContext& gc, const GraphicList& graphics,
                                       Size canvasSize);

    std::optional<QCursor> cursorForHandle(int handle) const override;
    int zIndex() const override { return 2; }
    int resizeByMovingHandle(int handle, Point delta, Point location) override;
    void translateWithDelta(Point delta, Point location) override;

    QStringList keyPathsForSettableValues() const override;
    QStringList keysForValuesToObserveForUndo() const override;

    // The whole canvas view: the veil changes everywhere when a highlight changes. The zero
    // rectangle while the mark has no canvas view (it is then never hit).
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

    // The outline of the leaf's kind fitted into r: r itself or its inscribed oval. Also the
    // clip of the inner shadow, fitted to the outer edge of the stroke.
    virtual QPainterPath outlineInRect(const Rect& r) const = 0;
    void geometryDidChange() override;

private:
    mutable std::optional<QPainterPath> m_drawingPath;
    mutable std::optional<QPainterPath> m_hitTestPath;
};

} // namespace scrivlet
