// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/PathUtils.h"

#include "platform/drawing/graphics/QtStyle.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace scrivlet::PathUtils {

namespace {

struct Bounds {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    void add(QPointF p)
    {
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    }
};

// QPainterPath keeps a quadratic curve as the cubic with control points two thirds of the way to
// the quadratic's one, so that point is gone from the path. A cubic whose two control points
// lead back to the same point is such a curve, and that point is its control point.
std::optional<QPointF> quadraticControlPoint(QPointF start, QPointF c1, QPointF c2, QPointF end)
{
    const QPointF fromStart = (3 * c1 - start) / 2;
    const QPointF fromEnd = (3 * c2 - end) / 2;
    const double scale = std::max({1.0, std::abs(fromStart.x()), std::abs(fromStart.y())});
    if (std::abs(fromStart.x() - fromEnd.x()) > 1e-9 * scale ||
        std::abs(fromStart.y() - fromEnd.y()) > 1e-9 * scale)
        return std::nullopt;
    return fromStart;
}

} // namespace

QPainterPath strokedPath(const QPainterPath& p, double width, LineCap cap, LineJoin join,
                         double miterLimit)
{
    // Qt's stroker would quietly widen a zero width to one unit.
    if (!(width > 0) || !std::isfinite(width))
        return {};
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(qtstyle::cap(cap));
    stroker.setJoinStyle(qtstyle::join(join));
    stroker.setMiterLimit(qtstyle::miterLimit(miterLimit));
    QPainterPath outline = stroker.createStroke(p);
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

Rect controlPointBounds(const QPainterPath& p)
{
    const int count = p.elementCount();
    if (count == 0)
        return {};
    Bounds b;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        b.add(e);
        if (e.type == QPainterPath::CurveToElement && i > 0 && i + 2 < count) {
            const auto control = quadraticControlPoint(p.elementAt(i - 1), e, p.elementAt(i + 1),
                                                       p.elementAt(i + 2));
            if (control)
                b.add(*control);
        }
    }
    return {b.minX, b.minY, b.maxX - b.minX, b.maxY - b.minY};
}

bool containsNonZero(const QPainterPath& p, Point pt)
{
    // Hit-testing asks this on every mouse move: no copy when the rule is already right.
    if (p.fillRule() == Qt::WindingFill)
        return p.contains(pt.toQt());
    QPainterPath winding = p;
    winding.setFillRule(Qt::WindingFill);
    return winding.contains(pt.toQt());
}

} // namespace scrivlet::PathUtils
