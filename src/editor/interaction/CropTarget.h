// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Point.h"

#include <QCursor>

#include <optional>

namespace scrivlet {

// What the canvas gestures need of the crop rectangle while a crop is in progress. The crop is
// not a mark and never enters the document, but a press, a drag and a release drive it through
// the same handle operations a mark answers, so the gesture code treats it like a mark with
// eight handles. The crop tool itself implements this; the canvas host owns it.
class CropTarget {
public:
    // The top-right corner follows the pointer while a crop is drawn.
    static constexpr int kCreationSizingHandle = 4;
    static constexpr Qt::CursorShape kCreationCursor = Qt::CrossCursor;

    virtual ~CropTarget() = default;

    // The handle at p; -1 inside the rectangle. A point outside the rectangle answers the nearest
    // edge or corner, never -1, so a press outside never starts a new rectangle.
    virtual int handleUnderPoint(Point p) const = 0;
    // Remembers where the pointer grabbed `handle` (-1: the rectangle itself), so the grabbed
    // point keeps its distance from the pointer while dragged.
    virtual void mouseDownOnHandle(int handle, Point location) = 0;
    // One drag step of a handle; answers the handle to drag next (it changes when an edge is
    // dragged across the opposite one).
    virtual int resizeByMovingHandle(int handle, Point delta, Point location) = 0;
    virtual void translateWithDelta(Point delta, Point location) = 0;
    // The cursor over a handle (-1: inside); nullopt for no particular cursor.
    virtual std::optional<QCursor> cursorForHandle(int handle) const = 0;
    // Whether the drawn rectangle is big enough to keep.
    virtual bool didGetCreated() const = 0;
};

} // namespace scrivlet
