// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/DrawingTarget.h"
#include "model/marks/Graphic.h"

#include <QPainterPath>

#include <optional>
#include <vector>

namespace scrivlet {

// A freehand stroke: the mouse points recorded while dragging the pen, thinned (PenSimplifier)
// and drawn as a chain of quadratic curves through the midpoints of the points that remain, with
// round caps and never a shadow. It has no handles: it is moved, scaled and restyled as a whole,
// never reshaped.
//
// The stored points are always the recorded ones, never the thinned ones. Every setPoints()
// thins and smooths afresh, so moving or scaling a stroke thins the moved points again.
//
// A stroke of fewer than two points (only a damaged document holds one) has no path: nothing is
// drawn, nothing hits it, and its rect is the zero-size rectangle at its point, or the zero
// rectangle when it has none.
//
// Key-value access: "points" reads and takes a Value::custom<std::vector<Point>>.
class Pen : public Graphic {
public:
    static const GraphicClass& descriptor();

    // The smoothed path through already thinned points (at least two): every piece is its own
    // subpath, starting where the previous one ended, so each gets its own caps. The stroke
    // starts exactly at the first point and ends exactly at the last.
    static QPainterPath smoothedPath(const std::vector<Point>& thinned);
    // The same curves as smoothedPath() in one subpath, each piece going on from where the last
    // one ended. Stroked with round caps and round joins it covers the same ground as the pieces
    // with their round caps, and this is the path the stroke is drawn with.
    static QPainterPath continuousPath(const std::vector<Point>& thinned);
    // Thins and smooths recorded points; an empty path for fewer than two.
    static QPainterPath pathFromPoints(const std::vector<Point>& points);

    const std::vector<Point>& points() const { return m_points; }
    // Replaces the recorded points and rebuilds the path and rect; announces "points".
    void setPoints(std::vector<Point> points);
    // The bounding box of the path, its curves' control points included.
    const Rect& rect() const { return m_rect; }
    // The smoothed stroke, piece by piece; empty when the stroke has fewer than two points.
    const QPainterPath& drawingPath() const { return m_drawingPath; }
    // The same stroke as continuousPath(); empty when drawingPath() is. Built when first drawn,
    // so a stroke growing faster than the screen repaints does not build it for every point.
    const QPainterPath& continuousDrawingPath() const;
    // The drawing path stroked at max(10, strokeWidth) with butt caps, so hits end flush with
    // the end points. Built on first use.
    const QPainterPath& hitTestPath() const;
    double strokeWidth() const { return strokeWidthForSize(size()); }
    // The stroke's pixels as last drawn, kept for the next frame or export at the same scale
    // and colour; empty after any change of the points or the size.
    const KeptRaster& keptStroke() const { return m_keptStroke; }
    bool keepsPixels() const override { return !m_keptStroke.isEmpty() || Graphic::keepsPixels(); }

    std::optional<QCursor> cursorForHandle(int handle) const override;
    int zIndex() const override { return 3; }
    void scaleTo(double factor) override;
    // Appends the mouse location to the stroke; this is how the drag records it.
    int resizeByMovingHandle(int handle, Point delta, Point location,
                             Qt::KeyboardModifiers modifiers = {}) override;
    void translateWithDelta(Point delta, Point location) override;
    QStringList keyPathsForSettableValues() const override;
    QStringList keysForValuesToObserveForUndo() const override;
    // The rect grown by 20 points on every side, whatever the size.
    Rect drawingBounds() const override;
    void drawContentsInView(GraphicsContext& gc, const DrawingTarget& target, bool isBeingCreated,
                            bool isBeingEdited) const override;
    // A thin selection-blue line along the stroke's middle.
    void drawSelectionInView(GraphicsContext& gc, const View* view) const override;
    bool isContentsUnderPoint(Point p) const override;
    bool isContentsInRect(const Rect& r) const override;
    // Always: even a click without a drag leaves a dot.
    bool didGetCreated() const override { return true; }

    Value value(const QString& key) const override;
    bool setValue(const QString& key, const Value& v) override;

protected:
    // Protected rather than private so tests can watch the announcements made while a stroke is
    // being created, from a subclass's constructor.
    Pen();
    friend class Graphic;

    // A new stroke holds the mouse-down point and the point one to its right, so a click without
    // a drag already draws a dot; the points are set in those two steps.
    void initAtPoint(Point p) override;
    void geometryDidChange() override;

private:
    static void addSmoothedPieces(QPainterPath& path, const std::vector<Point>& thinned);
    static void addContinuousCurve(QPainterPath& path, const std::vector<Point>& thinned);
    void appendPoint(Point p);
    // Thins and smooths m_points into the path and rect; inside the "points" announcement.
    // `appended`: the only change since the last rebuild is one point added at the end.
    void rebuild(bool appended);

    const quint64 m_serial;
    std::vector<Point> m_points;
    QPainterPath m_drawingPath;
    // Drawn instead of m_drawingPath (see drawContentsInView); hits and the selection line keep
    // to the pieces.
    mutable std::optional<QPainterPath> m_continuousPath;
    Rect m_rect;
    mutable std::optional<QPainterPath> m_hitTestPath;
    // The stroke's pixels at the scale it was last drawn at; dropped with the path.
    mutable KeptRaster m_keptStroke;
};

} // namespace scrivlet
