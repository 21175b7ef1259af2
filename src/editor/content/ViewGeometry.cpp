// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/ViewGeometry.h"

#include <QCursor>
#include <QWidget>

#include <cmath>

namespace scrivlet {

namespace {

// How far below a whole number v·s may land and still count as it: far above the rounding error
// of one multiplication at any canvas size, far below a pixel.
constexpr double gridTolerance = 1e-9;

double usableScale(double scale)
{
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

} // namespace

QRectF ViewGeometry::toQt(const Rect& r, double parentHeight)
{
    const Rect s = r.standardized();
    return {s.x(), parentHeight - s.maxY(), s.width(), s.height()};
}

Rect ViewGeometry::fromQt(const QRectF& r, double parentHeight)
{
    const QRectF n = r.normalized();
    return {n.x(), parentHeight - n.bottom(), n.width(), n.height()};
}

Point ViewGeometry::fromQt(QPointF p, double height)
{
    return {p.x(), height - p.y()};
}

double ViewGeometry::alignUp(double v, double scale)
{
    const double s = usableScale(scale);
    return std::ceil(v * s - gridTolerance) / s;
}

Point ViewGeometry::alignToNearestPixel(Point p, double scale)
{
    return {alignUp(p.x, scale), alignUp(p.y, scale)};
}

Point ViewGeometry::alignToNearestPixel(const QWidget& view, Point p)
{
    return alignToNearestPixel(p, view.devicePixelRatioF());
}

Point ViewGeometry::pixelAlignedLocationFromEvent(const QWidget& view, QPointF position)
{
    return alignToNearestPixel(view, fromQt(position, view.height()));
}

Point ViewGeometry::pixelAlignedLocation(const QWidget& view)
{
    return pixelAlignedLocationFromEvent(view, QPointF(view.mapFromGlobal(QCursor::pos())));
}

ViewGeometry::Snapshot ViewGeometry::snapshotVisibleRectIncludingSubviews(QWidget& view)
{
    Snapshot snapshot;
    snapshot.visibleRect = view.visibleRegion().boundingRect();
    if (snapshot.visibleRect.isEmpty())
        return snapshot;
    snapshot.pixmap = view.grab(snapshot.visibleRect);
    // grab() gives device pixels; the drag-out animation works in points.
    snapshot.pointSize = Size::fromQt(snapshot.pixmap.deviceIndependentSize());
    return snapshot;
}

} // namespace scrivlet
