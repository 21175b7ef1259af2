// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Point.h"
#include "platform/base/geometry/Rect.h"
#include "platform/services/input/Modifiers.h"

#include <QCursor>

namespace scrivlet {

// The view the canvas gestures work on: its bounds and scale, the keyboard focus, the cursor,
// repainting and the pointer. The canvas controller implements it over its canvas view; tests
// over a small fake.
//
// Coordinates are canvas points: origin at the bottom-left of the picture, y up. Locations handed
// to the gestures are already pixel-aligned (ceil on the backing grid, after the flip to y up).
class CanvasSurface {
public:
    virtual ~CanvasSurface() = default;

    // The canvas view's bounds: (0, 0, picture width, picture height) in points.
    virtual Rect bounds() const = 0;
    // Device pixels per point of the screen the canvas is on.
    virtual double backingScale() const = 0;
    // True only once the canvas has held the keyboard focus for a turn of the event loop, so the
    // press that brings the focus back still sees false (Pen and Text then do not create).
    virtual bool isFirstResponder() const = 0;
    // The one cursor shown over the whole canvas.
    virtual void setCanvasCursor(const QCursor& cursor) = 0;
    // Marks a rectangle of the canvas for repainting.
    virtual void setNeedsDisplayInRect(const Rect& rect) = 0;
    // The pointer's present location, pixel-aligned; for cursor updates outside mouse events.
    virtual Point pixelAlignedMouseLocation() const = 0;
    // The keyboard modifiers held now (not those of some earlier event): Shift and Command
    // pressed or released in the middle of a gesture count.
    virtual Qt::KeyboardModifiers currentModifiers() const { return Modifiers::current(); }
};

} // namespace scrivlet
