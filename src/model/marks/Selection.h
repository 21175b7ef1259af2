// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Rect.h"

namespace scrivlet {

class GraphicsContext;
class View;

// The rubber band of a Shift-drag on the canvas. Its rectangle is recomputed only when the end
// point is set, so it is the zero rectangle until the mouse first moves.
class Selection {
public:
    Selection() = default;
    ~Selection();
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    Point startPoint() const { return m_startPoint; }
    void setStartPoint(Point p) { m_startPoint = p; }
    Point endPoint() const { return m_endPoint; }
    void setEndPoint(Point p);
    Rect rect() const { return m_rect; }

    // A light grey veil with a one-point selection-blue outline on whole pixels.
    void drawContentsInView(GraphicsContext& gc, const View* view) const;

private:
    Point m_startPoint;
    Point m_endPoint;
    Rect m_rect;
};

} // namespace scrivlet
