// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/onboarding/OnboardingWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace scrivlet {

OnboardingWindow::OnboardingWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("OnboardingWindow"));
    // A translucent background keeps the corners outside the rounded shape that paintEvent fills
    // see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Deleted on close, which also deletes any child QObject, such as a controller parented to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Welcome to Scrivlet"));
}

QPointF OnboardingWindow::draggedOrigin(QPointF origin, QPointF location, QPointF initialLocation,
                                        double height, double visibleTop)
{
    QPointF moved = origin + (location - initialLocation);
    // With visibleTop 1000 and height 300 the origin's y is capped at 700: a drag to 750 lands at
    // 700, while a drag to 600 is kept.
    if (moved.y() + height > visibleTop)
        moved.setY(visibleTop - height);
    return moved;
}

void OnboardingWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, palette().color(QPalette::Window));
}

void OnboardingWindow::mousePressEvent(QMouseEvent* event)
{
    // The press point in window coordinates; each move measures the pointer's travel from it.
    m_initialLocation = event->position();
    event->accept();
}

// Worked out in y-up terms about the main screen's bottom edge, as the drag rule is stated.
void OnboardingWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // One past the screen's last row is y-up zero: a window at top-down y 100, height 300, on a
    // screen 1080 high has its up-origin at 1080 − 400 = 680.
    const double bottom = screen->geometry().bottom() + 1;
    const QRectF visible = screen->availableGeometry();
    const double h = frameGeometry().height();
    const QPointF originUp(frameGeometry().x(), bottom - (frameGeometry().y() + h));
    // Window coordinates, y up.
    const auto up = [this](QPointF p) { return QPointF(p.x(), height() - p.y()); };
    // The available area's top, converted to y-up terms, is the cap for the window's top.
    const QPointF moved = draggedOrigin(originUp, up(event->position()), up(m_initialLocation), h,
                                        bottom - visible.top());
    // Back to top-down: y = bottom − upY − h, so 680 on that screen returns to 100.
    move(QPoint(qRound(moved.x()), qRound(bottom - moved.y() - h)));
    event->accept();
}

void OnboardingWindow::closeEvent(QCloseEvent* event)
{
    // Called before the base class handles the close, while the window is still whole.
    if (m_willClose)
        m_willClose();
    QWidget::closeEvent(event);
}

} // namespace scrivlet
