// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/canvas/CanvasCrop.h"
#include "platform/base/geometry/Rect.h"

#include <QPainterPath>

#include <array>
#include <functional>

namespace scrivlet {

// The rectangle of the crop tool: drawn over the picture, resized by eight handles, moved and
// nudged, then committed by the canvas. It is not a mark and never enters the document; the
// canvas owns it while a crop is in progress and drives it through CropTarget like a mark with
// eight handles.
//
// Handles, y up, counter-clockwise from the bottom-left corner: 0 bottom-left, 1 bottom middle,
// 2 bottom-right, 3 right middle, 4 top-right, 5 top middle, 6 top-left, 7 left middle. Corners
// are L brackets and the middles bars, all lying inside the rectangle; the middle handles sit on
// the backing pixel grid (rounded up), so they stay crisp.
//
// The rectangle never leaves the canvas: resize, move and nudge clamp to its bounds. The crop
// has no undo of its own: while it runs the canvas refuses Undo and Redo (see the canvas
// commands), so the document's history cannot be reached in the middle of a crop.
//
// Main thread only.
class Crop final : public CanvasCrop {
public:
    static constexpr int numberOfHandles = 8;
    // A crop smaller than this many square points is dropped when the drag that draws it ends.
    // (Marks use their own, larger threshold.)
    static constexpr double minimumArea = 10;

    using Handles = std::array<Point, numberOfHandles>;

    // A crop of zero size at `start`.
    Crop(Point start, CropCanvas canvas);

    // Makes the canvas offer this crop tool (CanvasViewController::setCropFactory).
    static void install();
    ~Crop() override;

    const Handles& handles() const { return m_handles; }
    // Stores the handles and the rectangle they span (handle 0, up to handles 2 and 6) and asks
    // for a repaint.
    void setHandles(const Handles& handles);
    // Handles on the corners of `r`, the middle ones on the pixel grid.
    void setHandlesFromRect(const Rect& r);

    // The handle's hit rectangle: the bounds of its drawn figure grown by 6 points.
    Rect hitRectForHandle(int handle) const;
    // The outline of a handle's figure placed at `p`; a path of the point alone for an index
    // outside 0-7 (logged as "Invalid handle").
    static QPainterPath pathForHandle(int handle, Point p);

    // Moves the rectangle by `delta` (ten times that with Shift), clamped to the canvas.
    void nudgeWithDelta(Point delta, Qt::KeyboardModifiers modifiers);

    // ---- CropTarget
    int handleUnderPoint(Point p) const override;
    void mouseDownOnHandle(int handle, Point location) override;
    int resizeByMovingHandle(int handle, Point delta, Point location) override;
    void translateWithDelta(Point delta, Point location) override;
    std::optional<QCursor> cursorForHandle(int handle) const override;
    bool didGetCreated() const override;

    // ---- CanvasCrop
    Rect frame() const override { return m_rect; }
    void drawContentsInView(GraphicsContext& gc, const View* view) const override;
    // The arrow keys nudge; everything else (Return, Enter, Escape) is left to the canvas.
    bool keyDown(int key, Qt::KeyboardModifiers modifiers) override;
    // The picture was resized by `factor`: every handle follows, the middle ones back onto the
    // pixel grid.
    void scaleTo(double factor) override;

private:
    Rect canvasBounds() const;

    CropCanvas m_canvas;
    Handles m_handles{};
    Rect m_rect;
    Point m_mouseDownOffset;
};

} // namespace scrivlet
