// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/OutlinedRectangle.h"

#include "model/ModelConstants.h"
#include "model/marks/CHelpers.h"
#include "model/marks/RectangleHandles.h"
#include "platform/drawing/graphics/PathUtils.h"

#include <algorithm>

namespace scrivlet {

GraphicClass OutlinedRectangle::makeDescriptor(const QString& name,
                                               decltype(GraphicClass::create) create)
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

std::optional<QCursor> OutlinedRectangle::cursorForHandle(int handle) const
{
    return RectangleHandles::cursorForHandle(handle);
}

int OutlinedRectangle::resizeByMovingHandle(int handle, Point delta, Point, Qt::KeyboardModifiers)
{
    HandleArray h = handles();
    // The handles are edited on a copy and written back in one setHandles call; the handle index
    // RectangleHandles::resize returns is what the caller gets back.
    const int dragged = RectangleHandles::resize(h, handle, delta);
    setHandles(h);
    return dragged;
}

void OutlinedRectangle::translateWithDelta(Point delta, Point)
{
    setHandles(RectangleHandles::translated(handles(), delta));
}

QStringList OutlinedRectangle::keyPathsForSettableValues() const
{
    return {keys::color, keys::size, keys::hasShadow};
}

QStringList OutlinedRectangle::keysForValuesToObserveForUndo() const
{
    return {keys::handles, keys::color, keys::size, keys::hasShadow};
}

bool OutlinedRectangle::isContentsUnderPoint(Point p) const
{
    // Highlights reach the whole canvas, so every mouse move asks each of them: answer a point
    // clear of the band's box without touching the band.
    const double reach = std::max(10.0, strokeWidth()) / 2 + 1;
    // The pre-check box grows by reach on every side: with a stroke width of 4, reach is max(10,
    // 4) / 2 + 1 = 6 points; with 16 it would be 9.
    if (!pathBounds().insetBy(-reach, -reach).contains(p))
        return false;
    return PathUtils::containsNonZero(hitTestPath(), p);
}

bool OutlinedRectangle::isContentsInRect(const Rect& r) const
{
    return pathIntersectsRect(hitTestPath(), r);
}

bool OutlinedRectangle::didGetCreated() const
{
    return RectangleHandles::isLargeEnoughToKeep(pathBounds());
}

const QPainterPath& OutlinedRectangle::drawingPath() const
{
    // Built once from the current handles and kept until geometryDidChange resets it, so repeated
    // draws and hit-tests share one outline.
    if (!m_drawingPath)
        m_drawingPath = outlineInRect(RectangleHandles::outline(handles()));
    return *m_drawingPath;
}

const QPainterPath& OutlinedRectangle::hitTestPath() const
{
    // Derived from drawingPath(), so asking for the band first also builds and caches the outline.
    if (!m_hitTestPath)
        m_hitTestPath = hitPathFor(drawingPath(), strokeWidth());
    return *m_hitTestPath;
}

const Rect& OutlinedRectangle::pathBounds() const
{
    // The bounds of the outline itself, not of the wider hit band, so they leave out the stroke's
    // width.
    if (!m_pathBounds)
        m_pathBounds = Rect::fromQt(drawingPath().boundingRect());
    return *m_pathBounds;
}

void OutlinedRectangle::geometryDidChange()
{
    // The base class runs first, then all three caches are dropped together so no accessor hands
    // out a path built from the old handles or size.
    Graphic::geometryDidChange();
    m_drawingPath.reset();
    m_pathBounds.reset();
    m_hitTestPath.reset();
}

} // namespace scrivlet
