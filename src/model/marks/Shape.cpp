// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/Shape.h"

#include "model/ModelConstants.h"
#include "model/marks/CHelpers.h"
#include "model/marks/RectangleHandles.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PathUtils.h"

#include <algorithm>

namespace scrivlet {

namespace {

// The band around the outline that answers a click: never thinner than 10 points.
constexpr double minimumHitWidth = 10;
constexpr double hitMiterLimit = 10;

} // namespace

GraphicClass Shape::makeDescriptor(const QString& name, decltype(GraphicClass::create) create)
{
    return {
        .name = name,
        .numberOfHandles = RectangleHandles::count,
        .hiddenHandles = {},
        .creationSizingHandle = 2,
        .creationCursor = Qt::CrossCursor,
        .keyPathsForValuesAffectingDrawingContents = {keys::color, keys::hasShadow},
        .keyPathsForValuesAffectingDrawingBounds = {keys::handles, keys::size},
        .create = std::move(create),
    };
}

std::optional<QCursor> Shape::cursorForHandle(int handle) const
{
    return RectangleHandles::cursorForHandle(handle);
}

int Shape::resizeByMovingHandle(int handle, Point delta, Point)
{
    HandleArray h = handles();
    const int dragged = RectangleHandles::resize(h, handle, delta);
    setHandles(h);
    return dragged;
}

void Shape::translateWithDelta(Point delta, Point)
{
    setHandles(RectangleHandles::translated(handles(), delta));
}

QStringList Shape::keyPathsForSettableValues() const
{
    return {keys::color, keys::size, keys::hasShadow};
}

QStringList Shape::keysForValuesToObserveForUndo() const
{
    return {keys::handles, keys::color, keys::size};
}

Rect Shape::drawingBounds() const
{
    return boundsWithMargin(Rect::fromQt(drawingPath().boundingRect()));
}

void Shape::drawContentsInView(GraphicsContext& gc, const View*, bool, bool) const
{
    gc.save();
    if (hasShadow())
        gc.setShadow(markShadow(gc.scaleFactor()));
    gc.setLineWidth(strokeWidth());
    gc.strokePath(drawingPath(), color());
    gc.restore();
}

bool Shape::isContentsUnderPoint(Point p) const
{
    return PathUtils::containsNonZero(hitTestPath(), p);
}

bool Shape::isContentsInRect(const Rect& r) const
{
    return pathIntersectsRect(hitTestPath(), r);
}

bool Shape::didGetCreated() const
{
    return RectangleHandles::isLargeEnoughToKeep(Rect::fromQt(drawingPath().boundingRect()));
}

const QPainterPath& Shape::drawingPath() const
{
    if (!m_drawingPath)
        m_drawingPath = outlineInRect(RectangleHandles::outline(handles()));
    return *m_drawingPath;
}

const QPainterPath& Shape::hitTestPath() const
{
    if (!m_hitTestPath)
        m_hitTestPath =
            PathUtils::strokedPath(drawingPath(), std::max(minimumHitWidth, strokeWidth()),
                                   LineCap::Butt, LineJoin::Miter, hitMiterLimit);
    return *m_hitTestPath;
}

void Shape::geometryDidChange()
{
    m_drawingPath.reset();
    m_hitTestPath.reset();
}

} // namespace scrivlet
