// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Point.h"
#include "platform/base/geometry/Rect.h"
#include "platform/base/geometry/Size.h"

#include <QPixmap>
#include <QPointF>
#include <QRectF>

class QWidget;

namespace scrivlet {

// The editor's view helpers: the one place where a widget's y-down coordinates meet the y-up
// points of the canvas, where points are put on the pixel grid of the screen, and where a view
// takes a picture of what it shows.
class ViewGeometry {
public:
    // A y-up rectangle inside a parent `parentHeight` points tall, in the parent's y-down terms,
    // and back.
    static QRectF toQt(const Rect& r, double parentHeight);
    static Rect fromQt(const QRectF& r, double parentHeight);
    // A y-down position inside a widget `height` points tall, in y-up points.
    static Point fromQt(QPointF p, double height);

    // Moves v up to the next boundary of a grid of `scale` pixels per point: ceil(v·s)/s, so a
    // point only ever moves up or right, never to the nearest pixel. A value on the grid stays
    // where it is even at fractional scales, where v·s lands a hair above the whole number it
    // stands for (29/1.75·1.75 = 29.000000000000004) and a plain ceil would push it a whole
    // pixel on; aligning twice would then creep. A scale that is no positive number counts as 1.
    static double alignUp(double v, double scale);
    static Point alignToNearestPixel(Point p, double scale);
    // At the backing scale of the view's screen.
    static Point alignToNearestPixel(const QWidget& view, Point p);

    // A mouse position in the view's own y-down coordinates as aligned y-up canvas points.
    // The flip comes first: aligning y-down values would round y the wrong way.
    static Point pixelAlignedLocationFromEvent(const QWidget& view, QPointF position);
    // The pointer's present position over the view, aligned. Only a fallback outside mouse
    // events: on Wayland the pointer is known only while it is over our own windows.
    static Point pixelAlignedLocation(const QWidget& view);

    // A picture of the part of the view that is visible on screen, children included, and its
    // size in points (the pixmap has as many more pixels as the screen's scale says).
    struct Snapshot {
        QPixmap pixmap;
        Size pointSize;
        // The visible part, in the view's y-down coordinates.
        QRect visibleRect;
    };
    static Snapshot snapshotVisibleRectIncludingSubviews(QWidget& view);
};

} // namespace scrivlet
