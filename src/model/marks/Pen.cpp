// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/Pen.h"

#include "model/ModelConstants.h"
#include "model/marks/CHelpers.h"
#include "model/marks/PenSimplifier.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "platform/drawing/graphics/PathUtils.h"

#include <algorithm>
#include <atomic>

namespace scrivlet {

namespace {

constexpr double boundsMargin = 20;

Point midpoint(Point a, Point b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Every start, control and end point of the smoothed path is one of the thinned points or the
// midpoint of two of them, so their box is the box of the path's control points.
Rect boundingBox(const std::vector<Point>& points)
{
    double minX = points.front().x, maxX = minX;
    double minY = points.front().y, maxY = minY;
    for (const Point& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// Names each stroke for the thinning state kept between mouse events; never reused, unlike an
// address.
quint64 nextSerial()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

} // namespace

Pen::Pen() : Graphic(descriptor()), m_serial(nextSerial()) {}

const GraphicClass& Pen::descriptor()
{
    static const GraphicClass cls{
        .name = QStringLiteral("Pen"),
        .numberOfHandles = 0,
        .hiddenHandles = {},
        .creationSizingHandle = -1,
        .creationCursor = Qt::CrossCursor,
        .keyPathsForValuesAffectingDrawingContents = {keys::color, keys::hasShadow},
        .keyPathsForValuesAffectingDrawingBounds = {keys::points, keys::size},
        // A pen stroke never casts a shadow (see drawContentsInView).
        .keyPathsNotAffectingDrawing = {keys::hasShadow},
        .create = [](Point p) { return Graphic::create<Pen>(p); },
        .toolNumber = 6,
        .usageName = QStringLiteral("Pens"),
    };
    return cls;
}

QPainterPath Pen::smoothedPath(const std::vector<Point>& thinned)
{
    QPainterPath path;
    addSmoothedPieces(path, thinned);
    return path;
}

void Pen::addSmoothedPieces(QPainterPath& path, const std::vector<Point>& thinned)
{
    const size_t m = thinned.size();
    if (m < 2)
        return;
    // One move and one curve (three elements) per piece. Room to spare, so a path rebuilt for a
    // growing stroke is not reallocated on every mouse event.
    const int needed = static_cast<int>(4 * m);
    if (path.capacity() < needed)
        path.reserve(needed + needed / 2);
    // Piece i curves from the midpoint before thinned[i - 1] (the first from thinned[0] itself)
    // around thinned[i - 1] to the midpoint after it.
    for (size_t i = 1; i < m; ++i) {
        const Point before = thinned[i >= 2 ? i - 2 : 0];
        path.moveTo(midpoint(before, thinned[i - 1]).toQt());
        path.quadTo(thinned[i - 1].toQt(), midpoint(thinned[i - 1], thinned[i]).toQt());
    }
    // The last piece runs on to the last point itself.
    path.moveTo(midpoint(thinned[m - 2], thinned[m - 1]).toQt());
    path.quadTo(thinned[m - 1].toQt(), thinned[m - 1].toQt());
}

QPainterPath Pen::continuousPath(const std::vector<Point>& thinned)
{
    QPainterPath path;
    addContinuousCurve(path, thinned);
    return path;
}

void Pen::addContinuousCurve(QPainterPath& path, const std::vector<Point>& thinned)
{
    const size_t m = thinned.size();
    if (m < 2)
        return;
    // One curve (three elements) per piece and the move; the same room to spare as the pieces.
    const int needed = static_cast<int>(3 * m + 1);
    if (path.capacity() < needed)
        path.reserve(needed + needed / 2);
    // Piece for piece the curves of addSmoothedPieces(), whose every piece starts where the one
    // before it ended, so leaving out the moves changes none of them.
    path.moveTo(thinned[0].toQt());
    for (size_t i = 1; i < m; ++i)
        path.quadTo(thinned[i - 1].toQt(), midpoint(thinned[i - 1], thinned[i]).toQt());
    path.quadTo(thinned[m - 1].toQt(), thinned[m - 1].toQt());
}

QPainterPath Pen::pathFromPoints(const std::vector<Point>& points)
{
    if (points.size() < 2)
        return {};
    return smoothedPath(PenSimplifier::simplify(points));
}

void Pen::setPoints(std::vector<Point> points)
{
    if (points == m_points)
        return;
    ChangeScope scope(*this, keys::points);
    m_points = std::move(points);
    rebuild(false);
}

void Pen::appendPoint(Point p)
{
    // The same as setPoints() with one more point, without copying the whole stroke on every
    // mouse event; the old value is read when the scope opens, before the point goes in.
    ChangeScope scope(*this, keys::points);
    m_points.push_back(p);
    rebuild(true);
}

void Pen::rebuild(bool appended)
{
    // A stroke being drawn comes here on every mouse event and grows by one point each time,
    // which would make drawing a long stroke quadratic. So the stroke last rebuilt on this thread
    // keeps its first thinning pass and the buffers of the others, and the path keeps its
    // storage when nothing else shares it. One stroke at a time is all a drag needs, and the
    // memory stays with the thread, not with every stroke of every document.
    struct GrowingStroke {
        quint64 owner = 0;
        PenSimplifier::ResumablePass firstPass;
        std::vector<Point> thinned;
        std::vector<Point> scratch;
    };
    thread_local GrowingStroke growing;
    if (!appended || growing.owner != m_serial) {
        growing.owner = m_serial;
        growing.firstPass = {};
    }

    m_hitTestPath.reset();
    m_keptStroke.clear();
    if (m_points.size() < 2) {
        // No path to bound; a damaged document must still give a sane, finite rectangle.
        growing.owner = 0;
        m_drawingPath = QPainterPath();
        m_continuousPath.reset();
        m_rect = m_points.empty() ? Rect() : Rect(m_points.front(), Size());
        return;
    }
    PenSimplifier::simplify(m_points, growing.firstPass, growing.thinned, growing.scratch);
    m_drawingPath.clear();
    addSmoothedPieces(m_drawingPath, growing.thinned);
    m_continuousPath.reset();
    m_rect = boundingBox(growing.thinned);
}

const QPainterPath& Pen::continuousDrawingPath() const
{
    if (m_continuousPath)
        return *m_continuousPath;
    // The pieces' own curves, element for element, with the moves between them left out: every
    // piece starts where the one before it ended.
    QPainterPath path;
    path.reserve(m_drawingPath.elementCount());
    for (int i = 0; i < m_drawingPath.elementCount(); ++i) {
        const QPainterPath::Element e = m_drawingPath.elementAt(i);
        if (e.isMoveTo() && i == 0)
            path.moveTo(e);
        else if (e.isLineTo())
            path.lineTo(e);
        else if (e.isCurveTo() && i + 2 < m_drawingPath.elementCount())
            path.cubicTo(e, m_drawingPath.elementAt(i + 1), m_drawingPath.elementAt(i + 2));
    }
    m_continuousPath = std::move(path);
    return *m_continuousPath;
}

const QPainterPath& Pen::hitTestPath() const
{
    if (!m_hitTestPath)
        m_hitTestPath = hitPathFor(m_drawingPath, strokeWidth());
    return *m_hitTestPath;
}

void Pen::initAtPoint(Point p)
{
    Graphic::initAtPoint(p);
    setPoints({p});
    setPoints({p, Point(p.x + 1, p.y)});
}

void Pen::geometryDidChange()
{
    Graphic::geometryDidChange();
    m_hitTestPath.reset();
    m_keptStroke.clear();
}

std::optional<QCursor> Pen::cursorForHandle(int handle) const
{
    if (handle == -1)
        return QCursor(Qt::OpenHandCursor);
    return std::nullopt;
}

void Pen::scaleTo(double factor)
{
    std::vector<Point> scaled = m_points;
    for (Point& p : scaled)
        p = p * factor;
    setPoints(std::move(scaled));
}

int Pen::resizeByMovingHandle(int handle, Point, Point location, Qt::KeyboardModifiers)
{
    appendPoint(location);
    return handle;
}

void Pen::translateWithDelta(Point delta, Point)
{
    std::vector<Point> moved = m_points;
    for (Point& p : moved)
        p += delta;
    setPoints(std::move(moved));
}

QStringList Pen::keyPathsForSettableValues() const
{
    return {keys::color, keys::size, keys::hasShadow};
}

QStringList Pen::keysForValuesToObserveForUndo() const
{
    return {keys::points, keys::color, keys::size, keys::hasShadow};
}

Rect Pen::drawingBounds() const
{
    return m_rect.insetBy(-boundsMargin, -boundsMargin);
}

void Pen::drawContentsInView(GraphicsContext& gc, const DrawingTarget&, bool, bool) const
{
    if (m_drawingPath.isEmpty())
        return;
    gc.save();
    // A pen stroke never casts a shadow, whatever hasShadow holds (the flag is still stored and
    // settable like any mark's), and any shadow the caller left set is not ours to cast.
    gc.clearShadow();
    // The pieces each with two round caps and the one continuous curve with round caps and
    // round joins cover the same ground: where two pieces meet, their caps are a disc at the
    // joint, and so is a round join. The continuous curve is drawn as one stroke whose every
    // pixel is covered once, from its distance to the curve (GraphicsContext::strokeRoundPath),
    // which is both far cheaper than filling its self-overlapping outline and truer at the
    // edges: where outlines overlap, Qt adds up their partial coverage of an edge pixel,
    // darkening it at every bend. The pixels are kept for the next frame until the stroke or its
    // size changes.
    gc.setLineWidth(strokeWidth());
    gc.strokeRoundPath(continuousDrawingPath(), color(), &m_keptStroke);
    gc.restore();
}

void Pen::drawSelectionInView(GraphicsContext& gc, const View*) const
{
    if (m_drawingPath.isEmpty())
        return;
    gc.save();
    gc.setLineWidth(1);
    gc.strokePath(m_drawingPath, colors::selectionBlue(0.8));
    gc.restore();
}

bool Pen::isContentsUnderPoint(Point p) const
{
    return PathUtils::containsNonZero(hitTestPath(), p);
}

bool Pen::isContentsInRect(const Rect& r) const
{
    return pathIntersectsRect(hitTestPath(), r);
}

Value Pen::value(const QString& key) const
{
    if (key == keys::points)
        return Value::custom(m_points);
    return Graphic::value(key);
}

bool Pen::setValue(const QString& key, const Value& v)
{
    if (key == keys::points && v.custom<std::vector<Point>>()) {
        setPoints(*v.custom<std::vector<Point>>());
        return true;
    }
    return Graphic::setValue(key, v);
}

} // namespace scrivlet
