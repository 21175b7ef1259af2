// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureOverlay.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace scrivlet {

namespace {

// The frozen picture is darkened with black at about 43% opacity, and the chosen part is redrawn
// undimmed over it.
const QColor kDim(0, 0, 0, 110);
const QColor kOutline(255, 255, 255, 220);
// Retrying every 10 ms for 300 attempts gives the keyboard grab about three seconds to succeed.
constexpr int kGrabRetryMs = 10;
constexpr int kGrabAttempts = 300;

QPoint rounded(const QPointF& p)
{
    // Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return {int(std::lround(p.x())), int(std::lround(p.y()))};
}

// The pixels between where a drag started and where the pointer is, in either direction: a drag
// from (100, 100) to (300, 250) covers 200 x 150 pixels.
QRect spanned(const QPoint& a, const QPoint& b)
{
    // The size is the plain difference between the two points, so a click with no movement spans
    // an empty rectangle.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
}

} // namespace

CaptureOverlay::CaptureOverlay(QScreen* screen, QPixmap frozen, CaptureRequest::Mode mode,
                               QList<X11WindowList::Window> windows)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::Tool),
      m_frozen(std::move(frozen)), m_mode(mode), m_windows(std::move(windows)),
      m_scale(screen->devicePixelRatio())
{
    // Closing only hides the overlay; whoever created it decides when it is deleted.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Mouse tracking lets window mode light up the window under the pointer without a button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(mode == CaptureRequest::Mode::Area ? Qt::CrossCursor : Qt::PointingHandCursor);
    // This is the screen's origin in root pixels: a screen at (1280, 0) with scale 1.5 starts at
    // (1920, 0).
    m_rootOrigin = rounded(QPointF(screen->geometry().topLeft()) * m_scale);
    setGeometry(screen->geometry());
    // Starts from the pointer's current position so a window can be highlighted before the mouse
    // first moves.
    m_pointer = toRoot(mapFromGlobal(QCursor::pos(screen)));
}

void CaptureOverlay::takeKeyboard()
{
    activateWindow();
    setFocus();
    grabKeyboard();
    retryKeyboardGrab(kGrabAttempts);
}

// Qt asks the X server for the grab only once; that fails until the window is mapped, so ask
// again until it holds.
void CaptureOverlay::retryKeyboardGrab(int attemptsLeft)
{
    // The window handle may not exist yet, and the grab succeeds only once the window is mapped.
    if (windowHandle() && windowHandle()->setKeyboardGrabEnabled(true))
        return;
    if (attemptsLeft > 0)
        QTimer::singleShot(kGrabRetryMs, this,
                           [this, attemptsLeft] { retryKeyboardGrab(attemptsLeft - 1); });
}

QPoint CaptureOverlay::toRoot(const QPointF& widgetPosition) const
{
    // Widget positions are logical pixels. At scale 1.5 with origin (1920, 0), the point (10.4,
    // 20) becomes (1936, 30).
    return m_rootOrigin + rounded(widgetPosition * m_scale);
}

QRectF CaptureOverlay::toWidget(const QRect& rootRect) const
{
    const QRectF local = QRectF(rootRect.translated(-m_rootOrigin));
    // The inverse of toRoot, but without rounding, so the highlight can fall on fractional logical
    // coordinates.
    return {local.topLeft() / m_scale, local.size() / m_scale};
}

QRect CaptureOverlay::highlighted() const
{
    if (m_mode == CaptureRequest::Mode::Window) {
        const auto* window = X11WindowList::windowAt(m_windows, m_pointer);
        return window ? window->frame : QRect();
    }
    if (m_gesture != Gesture::Dragging)
        return {};
    return spanned(m_dragStart, m_pointer);
}

void CaptureOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_frozen);
    painter.fillRect(rect(), kDim);
    const QRect chosen = highlighted();
    if (chosen.isEmpty())
        return;
    const QRectF area = toWidget(chosen);
    // The source is given in the frozen picture's pixels: the root rectangle shifted back by the
    // screen's origin.
    const QRectF source(QPointF(chosen.topLeft() - m_rootOrigin), QSizeF(chosen.size()));
    painter.drawPixmap(area, m_frozen, source);
    painter.setPen(QPen(kOutline, 1));
    // Inset by half a pixel so the one-pixel outline lies on whole pixels inside the area.
    painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
}

void CaptureOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        emit cancelled();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pointer = toRoot(event->position());
    if (m_mode == CaptureRequest::Mode::Window) {
        // A click where no listed window lies chooses nothing, and the overlay stays open.
        if (const auto* window = X11WindowList::windowAt(m_windows, m_pointer))
            emit windowChosen(window->frame);
        return;
    }
    m_gesture = Gesture::Dragging;
    m_dragStart = m_pointer;
    update();
}

void CaptureOverlay::mouseMoveEvent(QMouseEvent* event)
{
    m_pointer = toRoot(event->position());
    update();
}

void CaptureOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    // A release ends only a drag that began with the left button.
    if (event->button() != Qt::LeftButton || m_gesture != Gesture::Dragging)
        return;
    m_pointer = toRoot(event->position());
    m_gesture = Gesture::Pointing;
    const QRect area = spanned(m_dragStart, m_pointer);
    // A click without a drag picks nothing; the user can drag again.
    if (area.isEmpty()) {
        update();
        return;
    }
    emit areaChosen(area);
}

void CaptureOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace scrivlet
