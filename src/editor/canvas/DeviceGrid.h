// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Rect.h"

#include <QRect>
#include <QRectF>

namespace scrivlet {

// The device pixels of a canvas: `width` × `height` points (the widget's size) at `scale`
// pixels per point. Canvas points are y-up from the bottom-left; device pixels are y-down from
// the top-left, as a widget's backing store and QImage count them. The caches of the canvas keep
// their pixels on this grid, so copying them to the screen never resamples.
struct DeviceGrid {
    double scale = 1;
    int width = 0;
    int height = 0;

    bool operator==(const DeviceGrid&) const = default;

    // Every device pixel of the canvas.
    QRect deviceBounds() const;
    // The device pixels a y-up rectangle of points touches, within the canvas.
    QRect deviceRectFor(const Rect& r) const;
    // The device pixels a y-down rectangle of widget points touches, within the canvas.
    QRect deviceRectForLogical(const QRectF& r) const;
    // A device rectangle as widget points (y-down) and as canvas points (y-up).
    QRectF logicalRectFor(const QRect& device) const;
    Rect pointRectFor(const QRect& device) const;
};

} // namespace scrivlet
