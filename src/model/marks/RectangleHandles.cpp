// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/RectangleHandles.h"

#include "model/helpers/Cursors.h"

#include <array>
#include <utility>

namespace scrivlet::RectangleHandles {

namespace {

// Where each corner goes when the rectangle turns over left-right, and when it turns upside down.
constexpr std::array<int, count> horizontalMirror{1, 0, 3, 2};
// Upside down, the bottom corners swap with the top ones above them: 0 with 3, 1 with 2.
constexpr std::array<int, count> verticalMirror{3, 2, 1, 0};

// Indices outside 0 to 3, such as -1 for the body, come back unchanged.
int mirrored(const std::array<int, count>& table, int handle)
{
    return handle >= 0 && handle < count ? table[size_t(handle)] : handle;
}

} // namespace

// Example: with x 0 and 10, dragging handle 1 by -15 moves corners 1 and 2 to x -5. Then 0 > -5,
// so the pairs swap and handle 0 is answered; the vertical part then moves the bottom edge.
int resize(HandleArray& h, int handle, Point delta)
{
    if (handle == 0 || handle == 3) {
        h[0].x += delta.x;
        h[3].x += delta.x;
    } else if (handle == 1 || handle == 2) {
        h[1].x += delta.x;
        h[2].x += delta.x;
    }
    // Swapping whole corners, 0 with 1 and 3 with 2, keeps each corner on its own row while handle
    // 0 returns to the smallest x.
    if (h[0].x > h[1].x) {
        std::swap(h[0], h[1]);
        std::swap(h[3], h[2]);
        handle = mirrored(horizontalMirror, handle);
    }

    // The upward move must follow the flip above: the dragged corner may have changed hands.
    if (handle == 0 || handle == 1) {
        h[0].y += delta.y;
        h[1].y += delta.y;
    } else if (handle == 2 || handle == 3) {
        h[2].y += delta.y;
        h[3].y += delta.y;
    }
    if (h[0].y > h[3].y) {
        std::swap(h[0], h[3]);
        std::swap(h[1], h[2]);
        handle = mirrored(verticalMirror, handle);
    }
    return handle;
}

HandleArray translated(const HandleArray& handles, Point delta)
{
    HandleArray h = handles;
    for (size_t i = 0; i < count; ++i)
        h[i] += delta;
    return h;
}

Rect outline(const HandleArray& h)
{
    // Width and height are never negative once resize has put the corners in their layout.
    return {h[0], Size(h[1].x - h[0].x, h[3].y - h[0].y)};
}

std::optional<QCursor> cursorForHandle(int handle)
{
    const Cursors& cursors = Cursors::sharedInstance();
    switch (handle) {
    case -1:
        return QCursor(Qt::OpenHandCursor);
    case 0:
    case 2:
        return cursors.resizeTopRightBottomLeft();
    case 1:
    case 3:
        return cursors.resizeTopLeftBottomRight();
    default:
        return std::nullopt;
    }
}

bool isLargeEnoughToKeep(const Rect& bounds)
{
    // A zero side counts as 1: 0 by 20 gives 20 and is kept, while 3 by 5 gives exactly 15 and is
    // not.
    const double w = bounds.width() == 0 ? 1 : bounds.width();
    const double h = bounds.height() == 0 ? 1 : bounds.height();
    return w * h > 15;
}

} // namespace scrivlet::RectangleHandles
