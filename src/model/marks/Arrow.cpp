// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/Arrow.h"

#include "model/ModelConstants.h"
#include "model/helpers/Cursors.h"
#include "model/marks/CHelpers.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "platform/drawing/graphics/PathUtils.h"

#include <cmath>

namespace scrivlet {

namespace {

constexpr double minimumCreatedLength = 7;
constexpr double snapStep = 45;

// The end moved to `location`, put on the nearest multiple of 45 degrees about `fixed` at the
// mouse's own distance, so the arrow's length follows the mouse while its direction clicks.
Point snapped(Point fixed, Point location)
{
    const double distance = distanceBetweenPoints(fixed, location);
    const double angle = std::round(angleBetweenPoints(fixed, location) / snapStep) * snapStep;
    return pointAtDistanceAndAngle(fixed, distance, angle);
}

} // namespace

GraphicClass Arrow::makeDescriptor(const QString& name, decltype(GraphicClass::create) create)
{
    return {
        .name = name,
        .numberOfHandles = 2,
        .hiddenHandles = {},
        .creationSizingHandle = 1,
        .creationCursor = Qt::CrossCursor,
        .keyPathsForValuesAffectingDrawingContents = {keys::color, keys::hasShadow},
        .keyPathsForValuesAffectingDrawingBounds = {keys::handles, keys::size},
        .create = std::move(create),
    };
}

const QPainterPath& Arrow::drawingPath() const
{
    if (!m_drawingPath) {
        QPainterPath path = buildDrawingPath();
        path.setFillRule(Qt::WindingFill);
        m_drawingPath = std::move(path);
    }
    return *m_drawingPath;
}

const QPainterPath& Arrow::hitTestPath() const
{
    if (!m_hitTestPath)
        m_hitTestPath = hitPathFor(drawingPath(), 0); // always 10 wide, whatever the size
    return *m_hitTestPath;
}

void Arrow::geometryDidChange()
{
    Graphic::geometryDidChange();
    m_drawingPath.reset();
    m_drawingBounds.reset();
    m_hitTestPath.reset();
}

std::optional<QCursor> Arrow::cursorForHandle(int handle) const
{
    if (handle == -1)
        return QCursor(Qt::OpenHandCursor);
    if (handle == 0 || handle == 1)
        return Cursors::sharedInstance().resize();
    return std::nullopt;
}

int Arrow::resizeByMovingHandle(int handle, Point, Point location, Qt::KeyboardModifiers modifiers)
{
    HandleArray h = handles();
    Point& p0 = h[0];
    Point& p1 = h[1];
    if (handle == 0)
        p0 = location;
    else if (handle == 1)
        p1 = location;
    // Those of this very move: pressing Shift in mid-drag snaps at the next move.
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        if (handle == 0)
            p0 = snapped(p1, location);
        else if (handle == 1)
            p1 = snapped(p0, location);
    }
    setHandles(h);
    return handle;
}

void Arrow::translateWithDelta(Point delta, Point)
{
    HandleArray h = handles();
    h[0] += delta;
    h[1] += delta;
    setHandles(h);
}

QStringList Arrow::keyPathsForSettableValues() const
{
    return {keys::color, keys::size, keys::hasShadow};
}

QStringList Arrow::keysForValuesToObserveForUndo() const
{
    return {keys::handles, keys::color, keys::size, keys::hasShadow};
}

Rect Arrow::drawingBounds() const
{
    // Asked for every mark on every mouse move; kept until the geometry changes.
    if (!m_drawingBounds)
        m_drawingBounds = boundsWithMargin(PathUtils::controlPointBounds(drawingPath()));
    return *m_drawingBounds;
}

void Arrow::drawContentsInView(GraphicsContext& gc, const DrawingTarget&, bool, bool) const
{
    gc.save();
    if (hasShadow())
        setMarkShadow(gc);
    gc.fillPath(drawingPath(), color());
    gc.restore();
}

bool Arrow::isContentsUnderPoint(Point p) const
{
    // The band alone would leave a hole in the middle of a wide arrow head; the filled outline
    // makes the whole head grab.
    return PathUtils::containsNonZero(hitTestPath(), p) ||
           PathUtils::containsNonZero(drawingPath(), p);
}

bool Arrow::isContentsInRect(const Rect& r) const
{
    return pathIntersectsRect(hitTestPath(), r);
}

bool Arrow::didGetCreated() const
{
    return distanceBetweenPoints(handles()[0], handles()[1]) > minimumCreatedLength;
}

Arrow::Frame Arrow::frameBetween(Point from, Point to)
{
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0))
        return {{0, 1}, {1, 0}, 0};
    return {{dx / length, dy / length}, {dy / length, -dx / length}, length};
}

} // namespace scrivlet
