// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/crop/Crop.h"

#include "editor/EditorConstants.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/content/ViewGeometry.h"
#include "model/ModelConstants.h"
#include "model/helpers/Cursors.h"
#include "platform/base/core/Log.h"
#include "platform/drawing/graphics/GraphicsContext.h"

#include <QPolygonF>
#include <QWidget>

#include <algorithm>

namespace scrivlet {

namespace {

// Sizes of the handle figures in points. A corner bracket's arms are armLength long and thickness
// wide. A middle bar spans armLength, centred on its handle. hitMargin grows each figure's bounds
// into its hit rectangle.
constexpr double armLength = 18;
constexpr double thickness = 4;
constexpr double hitMargin = 6;
// Everything outside the crop is dimmed by black at this alpha.
constexpr double dimAlpha = 0.33;

// Which edges a handle moves. Corners move two, middles one.
bool movesLeft(int h)
{
    // Handles 0, 6 and 7 are the left column of the numbering in Crop.h. Handles 1 and 5 fail both
    // horizontal tests, so they move neither side.
    return h == 0 || h == 6 || h == 7;
}
bool movesRight(int h)
{
    return h == 2 || h == 3 || h == 4;
}
bool movesBottom(int h)
{
    // Bottom is the smaller y because y points up, which puts handles 0, 1 and 2 at minY.
    return h == 0 || h == 1 || h == 2;
}
bool movesTop(int h)
{
    return h == 4 || h == 5 || h == 6;
}
// The handle on the other side when the edges it drags cross over.
int horizontalMirror(int h)
{
    // Swaps left and right within each row (0↔2, 6↔4, 7↔3). Handles 1 and 5 sit on the vertical
    // centre line and stay. Example: handle 0 dragged past the right edge is held as handle 2 from
    // then on.
    switch (h) {
    case 0:
        return 2;
    case 2:
        return 0;
    case 6:
        return 4;
    case 4:
        return 6;
    case 7:
        return 3;
    case 3:
        return 7;
    default:
        return h;
    }
}
int verticalMirror(int h)
{
    // Swaps bottom and top within each column (0↔6, 2↔4, 1↔5). Handles 3 and 7 stay.
    switch (h) {
    case 0:
        return 6;
    case 6:
        return 0;
    case 2:
        return 4;
    case 4:
        return 2;
    case 1:
        return 5;
    case 5:
        return 1;
    default:
        return h;
    }
}

// Each offset is scaled by sx and sy before it is added to origin, so a factor of -1 reflects the
// figure about origin; one outline then serves several handles.
QPainterPath polygonPath(Point origin, std::initializer_list<QPointF> offsets, double sx, double sy)
{
    QPolygonF polygon;
    for (const QPointF& o : offsets)
        polygon << QPointF(origin.x + o.x() * sx, origin.y + o.y() * sy);
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

// Keeps a span of `length` starting at `origin` inside 0 ... `limit`; the pointer at or beyond an
// edge holds the span against that edge.
double clampedOrigin(double origin, double length, double limit, double pointer)
{
    // The near edge is tested first, so a pointer at or before 0 pins the span to 0. Example:
    // limit 100 and length 30 turn origin 80 into 70, and origin 50 with the pointer at 100 also
    // gives 70.
    if (origin < 0 || pointer <= 0)
        return 0;
    if (origin + length > limit || pointer >= limit)
        return limit - length;
    return origin;
}

double clampedTo(double v, double limit)
{
    // The max keeps std::clamp's lower bound at or below its upper one when limit is negative. A
    // zero limit pins v to 0.
    return std::clamp(v, 0.0, std::max(0.0, limit));
}

} // namespace

Crop::Crop(Point start, CropCanvas canvas) : m_canvas(std::move(canvas))
{
    // All eight handles start on `start`, so the rectangle is zero by zero there until the first
    // drag.
    Handles handles;
    handles.fill(start);
    setHandles(handles);
}

void Crop::install()
{
    // The factory gets the drag's start point, and the returned unique_ptr hands ownership of the
    // crop to the canvas.
    CanvasViewController::setCropFactory([](Point start, CropCanvas canvas) {
        return std::make_unique<Crop>(start, std::move(canvas));
    });
}

Crop::~Crop()
{
    Log::debug(editorLogs::category, logs::dealloc(Log::describe("Crop", this)));
}

Rect Crop::canvasBounds() const
{
    // Every CropCanvas callback is optional and is tested before it is called, here, in setHandles
    // and in setHandlesFromRect.
    return m_canvas.bounds ? m_canvas.bounds() : Rect();
}

void Crop::setHandles(const Handles& handles)
{
    m_handles = handles;
    // Only handles 0, 2 and 6 define the rectangle: 0 gives the origin, 2 the width along x and 6
    // the height along y. The other five are only drawn and hit-tested.
    m_rect =
        Rect(handles[0].x, handles[0].y, handles[2].x - handles[0].x, handles[6].y - handles[0].y);
    if (m_canvas.setNeedsDisplay)
        m_canvas.setNeedsDisplay();
}

void Crop::setHandlesFromRect(const Rect& r)
{
    // A missing backingScale counts as 1. Only the middles are aligned; the corners keep r's exact
    // values.
    const double scale = m_canvas.backingScale ? m_canvas.backingScale() : 1.0;
    const double midX = ViewGeometry::alignUp(r.midX(), scale);
    const double midY = ViewGeometry::alignUp(r.midY(), scale);
    // This follows the order in Crop.h, counter-clockwise from bottom-left. r.minY() is the bottom
    // because y points up.
    setHandles({Point(r.minX(), r.minY()), Point(midX, r.minY()), Point(r.maxX(), r.minY()),
                Point(r.maxX(), midY), Point(r.maxX(), r.maxY()), Point(midX, r.maxY()),
                Point(r.minX(), r.maxY()), Point(r.minX(), midY)});
}

QPainterPath Crop::pathForHandle(int handle, Point p)
{
    const double a = armLength;
    const double t = thickness;
    const double half = armLength / 2;
    // A bracket drawn for the bottom-left corner, turned to lie inside at the others.
    const auto bracket = [&](double sx, double sy) {
        // The six points trace an L with arms along +x and +y from the corner, thickness wide.
        // Example: (-1, 1) for handle 2 points both arms left and up, into the rectangle.
        return polygonPath(p, {{0, 0}, {a, 0}, {a, t}, {t, t}, {t, a}, {0, a}}, sx, sy);
    };
    switch (handle) {
    case 0:
        return bracket(1, 1);
    case 2:
        return bracket(-1, 1);
    case 4:
        return bracket(-1, -1);
    case 6:
        return bracket(1, -1);
    case 1:
        // The bar is armLength wide, centred on the handle and thickness deep. An sy of -1 for
        // handle 5 hangs it below the top edge.
        return polygonPath(p, {{0, 0}, {half, 0}, {half, t}, {-half, t}, {-half, 0}}, 1, 1);
    case 5:
        return polygonPath(p, {{0, 0}, {half, 0}, {half, t}, {-half, t}, {-half, 0}}, 1, -1);
    case 3:
        // Handle 3's bar extends left of the right edge and handle 7's extends right of the left
        // edge, so both lie inside.
        return polygonPath(p, {{0, 0}, {0, half}, {-t, half}, {-t, -half}, {0, -half}}, 1, 1);
    case 7:
        return polygonPath(p, {{0, 0}, {0, half}, {t, half}, {t, -half}, {0, -half}}, 1, 1);
    default:
        break;
    }
    // Any other index ends here with a path of a single moveTo, which has no area.
    Log::info(editorLogs::category, QStringLiteral("Invalid handle"));
    QPainterPath point;
    point.moveTo(p.toQt());
    return point;
}

Rect Crop::hitRectForHandle(int handle) const
{
    // An out-of-range index gets a default Rect instead of reading past m_handles.
    if (handle < 0 || handle >= numberOfHandles)
        return {};
    const Rect bounds =
        Rect::fromQt(pathForHandle(handle, m_handles[size_t(handle)]).boundingRect());
    // Negative insets grow the figure's bounds, so a pointer that just misses the drawn figure
    // still grabs it.
    return bounds.insetBy(-hitMargin, -hitMargin);
}

int Crop::handleUnderPoint(Point p) const
{
    // Handles are tested before the body, in index order, so where hit rectangles overlap on a
    // tiny crop the lowest index wins. Inside the body, -1 means move.
    for (int h = 0; h < numberOfHandles; ++h) {
        if (hitRectForHandle(h).contains(p))
            return h;
    }
    if (m_rect.contains(p))
        return -1;
    // Outside: the nearest edge or corner. The middle cell is reached only on the far edges,
    // which half-open containment leaves out of the rectangle.
    const int column = p.x < m_rect.minX() ? 0 : (p.x > m_rect.maxX() ? 2 : 1);
    const int row = p.y < m_rect.minY() ? 0 : (p.y > m_rect.maxY() ? 2 : 1);
    // The table is indexed [column][row], with row 2 above maxY because y points up. Example: a
    // point left of and above the crop gives column 0, row 2, which is handle 6.
    static constexpr int regions[3][3] = {{0, 7, 6}, {1, -1, 5}, {2, 3, 4}};
    return regions[column][row];
}

void Crop::mouseDownOnHandle(int handle, Point location)
{
    // For a move the offset runs from the bottom-left corner to the pointer and translateWithDelta
    // subtracts it. For a handle it runs from the pointer to the handle and resizeByMovingHandle
    // adds it, so the handle does not jump to the pointer. Any other value keeps the old offset.
    if (handle == -1)
        m_mouseDownOffset = location - m_handles[0];
    else if (handle >= 0 && handle < numberOfHandles)
        m_mouseDownOffset = m_handles[size_t(handle)] - location;
}

int Crop::resizeByMovingHandle(int handle, Point, Point location)
{
    const Rect bounds = canvasBounds();
    // The handle's target is the pointer plus that offset, clamped to the canvas's width and
    // height, so a resize never leaves the canvas.
    const Point q(clampedTo(location.x + m_mouseDownOffset.x, bounds.width()),
                  clampedTo(location.y + m_mouseDownOffset.y, bounds.height()));
    double left = m_rect.minX();
    double right = m_rect.maxX();
    double bottom = m_rect.minY();
    double top = m_rect.maxY();

    // The horizontal edge is settled and mirrored before the vertical one, so a corner dragged
    // across both flips twice. Example: handle 0 dragged past the top-right corner ends as handle
    // 4.
    if (movesLeft(handle))
        left = q.x;
    else if (movesRight(handle))
        right = q.x;
    // The dragged edge has crossed the opposite one. Example: with right at 50, handle 0 dragged
    // to x 70 gives left 50, right 70 and handle 2.
    if (left > right) {
        std::swap(left, right);
        handle = horizontalMirror(handle);
    }
    if (movesBottom(handle))
        bottom = q.y;
    else if (movesTop(handle))
        top = q.y;
    if (bottom > top) {
        std::swap(bottom, top);
        handle = verticalMirror(handle);
    }
    setHandlesFromRect(Rect(left, bottom, right - left, top - bottom));
    // The caller must use the returned handle for the next move, since the dragged handle may now
    // be its mirror.
    return handle;
}

void Crop::translateWithDelta(Point, Point location)
{
    const Rect bounds = canvasBounds();
    // The offset from mouseDownOnHandle(-1) keeps the grabbed point under the pointer. The size
    // stays fixed and only the origin is clamped.
    const Point origin = location - m_mouseDownOffset;
    const double w = m_rect.width();
    const double h = m_rect.height();
    setHandlesFromRect(Rect(clampedOrigin(origin.x, w, bounds.width(), location.x),
                            clampedOrigin(origin.y, h, bounds.height(), location.y), w, h));
}

void Crop::nudgeWithDelta(Point delta, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ShiftModifier)
        delta = delta * 10;
    const Rect bounds = canvasBounds();
    const double w = m_rect.width();
    const double h = m_rect.height();
    // Unlike clampedOrigin, this ignores the pointer. Example: on a canvas 100 wide, a crop 30
    // wide at x 65 nudged by +10 reaches 75, past 70, so x becomes 70.
    const auto clamp = [](double origin, double length, double limit) {
        if (origin < 0)
            return 0.0;
        return origin + length > limit ? limit - length : origin;
    };
    setHandlesFromRect(Rect(clamp(m_rect.x() + delta.x, w, bounds.width()),
                            clamp(m_rect.y() + delta.y, h, bounds.height()), w, h));
}

bool Crop::keyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Up moves the crop towards the top of the picture, as the arrow keys move marks.
    switch (key) {
    case Qt::Key_Left:
        nudgeWithDelta({-1, 0}, modifiers);
        return true;
    case Qt::Key_Right:
        nudgeWithDelta({1, 0}, modifiers);
        return true;
    case Qt::Key_Up:
        nudgeWithDelta({0, 1}, modifiers);
        return true;
    case Qt::Key_Down:
        nudgeWithDelta({0, -1}, modifiers);
        return true;
    default:
        return false;
    }
}

void Crop::scaleTo(double factor)
{
    // Corners are scaled; the middles are worked out again so they stay on the pixel grid
    // rather than landing between pixels at factors like 0.33.
    const Point bottomLeft = m_handles[0] * factor;
    // Only the opposite corners 0 and 4 are scaled; the other six are rebuilt from them.
    const Point topRight = m_handles[4] * factor;
    setHandlesFromRect(Rect::fromPoints(bottomLeft, topRight));
}

std::optional<QCursor> Crop::cursorForHandle(int handle) const
{
    const Cursors& cursors = Cursors::sharedInstance();
    // Handles 0 and 4 lie on the bottom-left to top-right diagonal and share its cursor, as do 2
    // and 6 on the other diagonal. The body (-1) gets an open hand, and any other value no cursor.
    switch (handle) {
    case -1:
        return QCursor(Qt::OpenHandCursor);
    case 0:
    case 4:
        return cursors.resizeTopRightBottomLeft();
    case 2:
    case 6:
        return cursors.resizeTopLeftBottomRight();
    case 1:
    case 5:
        return cursors.resizeTopBottom();
    case 3:
    case 7:
        return cursors.resizeLeftRight();
    default:
        return std::nullopt;
    }
}

bool Crop::didGetCreated() const
{
    // A zero side counts as 1, so a line-shaped drag is judged by its length. Example: 0 by 12
    // scores 12 and is kept, while 0 by 0 scores 1 and is dropped.
    const double w = m_rect.width() == 0 ? 1 : m_rect.width();
    const double h = m_rect.height() == 0 ? 1 : m_rect.height();
    return w * h > minimumArea;
}

void Crop::drawContentsInView(GraphicsContext& gc, const View*) const
{
    const Rect bounds = canvasBounds();
    // Two rectangles under even-odd filling make a frame, the canvas minus the crop. Both the clip
    // and the fill use it, so nothing is dimmed inside the crop.
    QPainterPath outside;
    outside.addRect(bounds.toQt());
    outside.addRect(m_rect.toQt());
    gc.save();
    gc.clipToPath(outside, FillRule::EvenOdd);
    gc.fillPath(outside, Color::white(0, dimAlpha), FillRule::EvenOdd);
    gc.restore();

    // The handles lie inside the crop, outside that clip.
    gc.save();
    gc.setLineWidth(1.0);
    // Each handle is filled with white(0) and stroked along the inside of its outline with
    // white(1), with the canvas bounds passed to the stroke.
    for (int h = 0; h < numberOfHandles; ++h) {
        const QPainterPath path = pathForHandle(h, m_handles[size_t(h)]);
        gc.fillPath(path, Color::white(0));
        gc.strokeInside(path, Color::white(1), bounds);
    }
    gc.restore();
}

} // namespace scrivlet
