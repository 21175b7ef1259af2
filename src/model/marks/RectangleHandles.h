// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/HandleArray.h"
#include "platform/base/geometry/Rect.h"

#include <QCursor>

#include <optional>

namespace scrivlet::RectangleHandles {

// The geometry every rectangle-like mark shares (shapes, highlights, pixelated areas): four corner
// handles, 0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left, kept in that layout by every
// resize, so handle 0 always has the smallest x and y. Only the first four entries of a handle
// array are read or written; the rest ride along untouched.

constexpr int count = 4;

// Drags corner `handle` by `delta` and answers the handle that sits at the dragged corner
// afterwards: when the dragged side crosses the opposite one the rectangle turns over and the
// corner passes to its mirror handle, which the canvas then keeps dragging. The sideways move and
// its flip come first, and the upward move follows with the index that flip answered, so a corner
// dragged across both sides at once lands on the right handle. Equal sides do not flip. Any other
// index moves nothing (a rectangle that is already turned over is still put right).
int resize(HandleArray& handles, int handle, Point delta);

// The four corners moved by `delta`.
HandleArray translated(const HandleArray& handles, Point delta);

// The rectangle the corners span: origin at handle 0, width and height to handles 1 and 3.
Rect outline(const HandleArray& handles);

// Diagonal resize cursors over the corners ("/" over 0 and 2, "\" over 1 and 3), the open hand
// over the body (-1), nothing for any other index.
std::optional<QCursor> cursorForHandle(int handle);

// Whether a mark just pulled out with these outline bounds is worth keeping: its area must
// exceed 15 square points, a side of exactly 0 counting as 1 so a straight bar still counts.
bool isLargeEnoughToKeep(const Rect& outlineBounds);

} // namespace scrivlet::RectangleHandles
