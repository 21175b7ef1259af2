// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/Overlay.h"

#include "model/ModelConstants.h"
#include "model/marks/CHelpers.h"
#include "model/marks/RectangleHandles.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PathUtils.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace scrivlet {

namespace {

// The band around the outline that answers a click: never thinner than 10 points.
constexpr double minimumHitWidth = 10;
constexpr double hitMiterLimit = 10;

const Color veilColor = Color::white(0, 0.33);

// Soft and centred, so clipped to the outline it reads as a shadow cast inward by the rim.
Shadow innerShadow(double scaleFactor)
{
    return {Color::white(0, 0.7), Point(0, 0), 2 * scaleFactor};
}

} // namespace

GraphicClass Overlay::makeDescriptor(const QString& name, decltype(GraphicClass::create) create)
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

void Overlay::drawOverlayForGraphics(GraphicsContext& gc, const GraphicList& graphics,
                                     Size canvasSize)
{
    const Rect canvas(Point(0, 0), canvasSize);
    QPainterPath canvasPath;
    canvasPath.addRect(canvas.toQt());

    // Each highlight cuts itself out of the clip (canvas plus outline, even-odd), so the clip
    // ends as the canvas minus the union of them all and the one fill below darkens an overlap
    // of two dimmed areas only once. Clipping to one outline at a time rather than to the
    // growing set keeps this linear in the number of highlights.
    gc.save();
    bool anyHighlight = false;
    for (const auto& g : graphics) {
        const auto* highlight = dynamic_cast<const Overlay*>(g.get());
        if (!highlight)
            continue;
        QPainterPath cutOut = canvasPath;
        cutOut.addPath(highlight->drawingPath());
        gc.clipToPath(cutOut, FillRule::EvenOdd);
        anyHighlight = true;
    }
    if (anyHighlight)
        gc.fillRect(canvas, veilColor);
    gc.restore();
}

std::optional<QCursor> Overlay::cursorForHandle(int handle) const
{
    return RectangleHandles::cursorForHandle(handle);
}

int Overlay::resizeByMovingHandle(int handle, Point delta, Point)
{
    HandleArray h = handles();
    const int dragged = RectangleHandles::resize(h, handle, delta);
    setHandles(h);
    return dragged;
}

void Overlay::translateWithDelta(Point delta, Point)
{
    setHandles(RectangleHandles::translated(handles(), delta));
}

QStringList Overlay::keyPathsForSettableValues() const
{
    return {keys::color, keys::size, keys::hasShadow};
}

QStringList Overlay::keysForValuesToObserveForUndo() const
{
    return {keys::handles, keys::color, keys::size};
}

Rect Overlay::drawingBounds() const
{
    const View* view = canvasView();
    return view ? Rect(Point(0, 0), view->frame().size) : Rect();
}

void Overlay::drawContentsInView(GraphicsContext& gc, const View*, bool, bool) const
{
    const QPainterPath& path = drawingPath();
    gc.save();
    if (hasShadow()) {
        // Clipped to the outer edge of the stroke, only the half of the shadow that falls inside
        // the outline shows.
        const double half = strokeWidth() / 2;
        gc.clipToPath(outlineInRect(Rect::fromQt(path.boundingRect()).insetBy(-half, -half)));
        gc.setShadow(innerShadow(gc.scaleFactor()));
    }
    if (!path.isEmpty()) {
        gc.setLineWidth(strokeWidth());
        gc.strokePath(path, color());
    }
    gc.restore();
}

bool Overlay::isContentsUnderPoint(Point p) const
{
    return PathUtils::containsNonZero(hitTestPath(), p);
}

bool Overlay::isContentsInRect(const Rect& r) const
{
    return pathIntersectsRect(hitTestPath(), r);
}

bool Overlay::didGetCreated() const
{
    return RectangleHandles::isLargeEnoughToKeep(Rect::fromQt(drawingPath().boundingRect()));
}

const QPainterPath& Overlay::drawingPath() const
{
    if (!m_drawingPath)
        m_drawingPath = outlineInRect(RectangleHandles::outline(handles()));
    return *m_drawingPath;
}

const QPainterPath& Overlay::hitTestPath() const
{
    if (!m_hitTestPath)
        m_hitTestPath =
            PathUtils::strokedPath(drawingPath(), std::max(minimumHitWidth, strokeWidth()),
                                   LineCap::Butt, LineJoin::Miter, hitMiterLimit);
    return *m_hitTestPath;
}

void Overlay::geometryDidChange()
{
    m_drawingPath.reset();
    m_hitTestPath.reset();
}

} // namespace scrivlet
