// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/CanvasView.h"

#include "editor/EditorConstants.h"
#include "editor/canvas/CanvasCrop.h"
#include "editor/content/ViewGeometry.h"
#include "editor/interaction/CanvasInteraction.h"
#include "model/ModelConstants.h"
#include "platform/base/core/Log.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace scrivlet {

namespace {

QString describe(const CanvasView* view)
{
    return Log::describe("CanvasView", view);
}

// Ties go up, and a hair below a half counts as a half, as everywhere the canvas meets pixels.
double nearestBoundary(double v, double scale)
{
    // Worked example at scale 2: v = 0.3 gives floor(0.6 + 0.5) = 1, so 0.5; v = 1.25 gives
    // floor(3.0) = 3, so 1.5; a v of 1.2499999999 still lands on 1.5 because of the 1e-9.
    return std::floor(v * scale + 0.5 + 1e-9) / scale;
}

} // namespace

CanvasView::CanvasView(QWidget* parent) : QWidget(parent)
{
    // Only a click gives the canvas the focus, and mouse tracking lets moves without a button down
    // reach mouseMoveEvent and so CanvasInteraction::mouseMoved.
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // Qt skips filling the background before paintEvent, so each painted region is drawn only by
    // the renderer.
    setAttribute(Qt::WA_NoSystemBackground);
    m_cursor = QCursor(Qt::ArrowCursor);
}

CanvasView::~CanvasView()
{
    Log::debug(editorLogs::category, logs::dealloc(describe(this)));
}

Rect CanvasView::frame() const
{
    return {0, 0, double(width()), double(height())};
}

Rect CanvasView::centerScanRect(const Rect& r) const
{
    const double s = devicePixelRatioF();
    // Each edge is snapped to a device-pixel boundary on its own, and the size is the difference
    // of the snapped edges. At scale 2, x 0.3 and width 1.0 give x0 = 0.5 and a right edge of 1.5,
    // so the width stays 1.0.
    const Rect n = r.standardized();
    const double x0 = nearestBoundary(n.minX(), s);
    const double y0 = nearestBoundary(n.minY(), s);
    return {x0, y0, nearestBoundary(n.maxX(), s) - x0, nearestBoundary(n.maxY(), s) - y0};
}

void CanvasView::setGraphics(const GraphicList* graphics)
{
    m_graphics = graphics;
    // The cached rasters and backdrop belong to the previous list and picture, so both are dropped
    // before the repaint.
    m_renderer.rasters().clear();
    m_renderer.backdropDidChange();
    update();
}

void CanvasView::setSelectionIndexes(const IndexSet& indexes)
{
    // Nothing is repainted here; the controller calls setNeedsDisplay after setting the indexes.
    m_selectionIndexes = indexes;
}

void CanvasView::setText(const Graphic* text)
{
    m_text = text;
}

void CanvasView::setCrop(CanvasCrop* crop)
{
    m_crop = crop;
}

void CanvasView::setImage(Image* image)
{
    m_image = image;
    backdropDidChange();
}

void CanvasView::setVideoFrame(const QImage& frame, const Rect& rect)
{
    m_videoFrame = frame;
    m_videoRect = rect;
    // Only the frame's rectangle is dropped from the backdrop cache and repainted, not the whole
    // picture.
    m_renderer.backdrop().invalidate(rect);
    setNeedsDisplayInRect(rect);
}

void CanvasView::setNeedsDisplayInRect(const Rect& rect)
{
    // The y-up canvas rectangle becomes widget coordinates, which needs the widget's height.
    const QRectF r = ViewGeometry::toQt(rect, height());
    // The negated test also rejects NaN sizes, since every comparison with NaN is false.
    if (!(r.width() > 0 && r.height() > 0))
        return;
    // Clamped before the conversion to whole points: a damaged mark may lie anywhere.
    const QRectF within = r.intersected(QRectF(-2, -2, width() + 4.0, height() + 4.0));
    if (within.isEmpty())
        return;
    // toAlignedRect rounds outward to whole points, and the extra point on each side covers
    // antialiasing. For example, (10.2, 5.7, 3.1 × 2) becomes (10, 5, 4 × 3) and then (9, 4, 6 ×
    // 5).
    update(within.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void CanvasView::setNeedsDisplay()
{
    update();
}

void CanvasView::graphicDidChange(const Graphic& graphic, const Rect& rect)
{
    // The renderer decides what the change damages and can return several rectangles, each
    // repainted separately.
    for (const Rect& damaged : m_renderer.graphicDidChange(graphic, rect, m_graphics))
        setNeedsDisplayInRect(damaged);
}

void CanvasView::backdropDidChange()
{
    m_renderer.backdropDidChange();
    update();
}

DeviceGrid CanvasView::grid() const
{
    return {devicePixelRatioF(), width(), height()};
}

CanvasScene CanvasView::scene() const
{
    CanvasScene scene;
    scene.graphics = m_graphics;
    scene.selectionIndexes = m_selectionIndexes;
    // The mark being created and the rubber band come from the gesture object, so both stay null
    // while no interaction is set.
    scene.creatingGraphic = m_interaction ? m_interaction->creatingGraphic() : nullptr;
    scene.editingText = m_text;
    scene.rubberBand = m_interaction ? m_interaction->rubberBand() : nullptr;
    scene.crop = m_crop;
    scene.image = m_image;
    scene.videoFrame = m_videoFrame;
    scene.videoRect = m_videoRect;
    scene.view = this;
    return scene;
}

void CanvasView::paintCanvas(QPainter& painter, const QRectF& logicalRect)
{
    m_renderer.paint(painter, logicalRect, grid(), scene());
}

void CanvasView::paintEvent(QPaintEvent* event)
{
    {
        // The painter is scoped so that it ends before the prefetch is scheduled.
        QPainter painter(this);
        paintCanvas(painter, QRectF(event->rect()));
    }
    schedulePrefetch();
}

void CanvasView::schedulePrefetch()
{
    // A turn later: the frame just painted reaches the screen first.
    if (m_prefetchScheduled)
        return;
    m_prefetchScheduled = true;
    // The timer is tied to the view as its context, so Qt drops it if the view is destroyed first.
    // The flag is cleared before prefetch runs so that a true result ("more to make") can schedule
    // the next batch, and a hidden view stops prefetching.
    QTimer::singleShot(0, this, [this] {
        m_prefetchScheduled = false;
        if (isVisible() && m_renderer.prefetch(grid(), scene()))
            schedulePrefetch();
    });
}

bool CanvasView::hasPendingPrefetch() const
{
    return m_prefetchScheduled;
}

void CanvasView::setCanvasCursor(const QCursor& cursor)
{
    m_cursor = cursor;
    applyCursor();
}

void CanvasView::applyCursor()
{
    // A modal dialog over the window owns the pointer's meaning meanwhile.
    const QWidget* modal = QApplication::activeModalWidget();
    // This counts as a sheet only when the modal widget is not the window itself and its parent
    // sits in this window; dialogs of other windows leave the cursor alone.
    const bool sheet = modal && modal != window() && modal->parentWidget() &&
                       modal->parentWidget()->window() == window();
    setCursor(sheet ? QCursor(Qt::ArrowCursor) : m_cursor);
}

void CanvasView::setIsFirstResponder(bool on)
{
    m_isFirstResponder = on;
    if (on)
        Log::debug(editorLogs::category, editorLogs::becomeFirstResponder(describe(this)));
}

void CanvasView::resetFirstResponder()
{
    // Bumping the generation makes any turn-on already scheduled find a stale number and do
    // nothing.
    ++m_focusGeneration;
    m_isFirstResponder = false;
}

void CanvasView::makeFirstResponder()
{
    // A view that already has the focus gets no focusInEvent, so the turn-on is scheduled
    // directly.
    if (hasFocus())
        scheduleFirstResponder();
    else
        setFocus();
}

void CanvasView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    scheduleFirstResponder();
}

void CanvasView::scheduleFirstResponder()
{
    // The crop keeps the keyboard while it runs: the canvas holds the focus only to pass keys on.
    if (m_crop)
        return;
    // The flag turns on only if no newer focus change or reset came in between and the view still
    // has the focus when the timer fires.
    const std::uint64_t generation = ++m_focusGeneration;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_focusGeneration && hasFocus())
            setIsFirstResponder(true);
    });
}

void CanvasView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    resetFirstResponder();
    // Losing the focus drops any tool cursor for the arrow at once.
    setCanvasCursor(QCursor(Qt::ArrowCursor));
    Log::debug(editorLogs::category, editorLogs::resignFirstResponder(describe(this)));
}

Point CanvasView::locationOf(const QMouseEvent* event)
{
    const Point p = ViewGeometry::pixelAlignedLocationFromEvent(*this, event->position());
    // The location is remembered so that pixelAlignedMouseLocation answers from the last event.
    m_mouseLocation = p;
    return p;
}

Point CanvasView::pixelAlignedMouseLocation() const
{
    if (m_mouseLocation)
        return *m_mouseLocation;
    // Before any mouse event, the location is read from the pointer's current position.
    return ViewGeometry::pixelAlignedLocation(*this);
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, or no gesture object, go to QWidget, which passes the press on to the parent.
    if (event->button() != Qt::LeftButton || !m_interaction) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_interaction->mouseDown(locationOf(event), 1);
}

void CanvasView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this instead of the second press of a double click.
    if (event->button() != Qt::LeftButton || !m_interaction) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    m_interaction->mouseDown(locationOf(event), 2);
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_interaction)
        return;
    const Point p = locationOf(event);
    // Moves with the left button down are drags and carry the modifiers; other moves only hover.
    if (event->buttons() & Qt::LeftButton)
        m_interaction->mouseDragged(p, event->modifiers());
    else
        m_interaction->mouseMoved(p);
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_interaction) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_interaction->mouseUp(locationOf(event));
}

void CanvasView::keyPressEvent(QKeyEvent* event)
{
    // A running crop sees keys first, then the gesture object's commands; only keys neither takes
    // go to QWidget.
    if (m_crop && m_crop->keyDown(event->key(), event->modifiers()))
        return;
    if (m_interaction && m_interaction->commands().keyDown(event->key(), event->modifiers()))
        return;
    QWidget::keyPressEvent(event);
}

} // namespace scrivlet
