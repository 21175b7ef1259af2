// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/overlay/OverlaySpinner.h"

#include <QPainter>

namespace scrivlet {

namespace {
// One turn a second.
constexpr Clock::Duration kStepInterval{83};
} // namespace

OverlaySpinner::OverlaySpinner(QWidget* parent) : QWidget(parent)
{
    // The spinner lets mouse events through and never takes focus. It stays hidden until
    // startAnimation.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void OverlaySpinner::startAnimation()
{
    // show() runs even while the spinner is already animating, but the isAnimating check keeps a
    // second timer from being scheduled.
    show();
    if (isAnimating())
        return;
    // The timer is held in m_timer, so stopAnimation can cancel it. Each tick moves the bright
    // spoke on by one, wrapping after 11, and repaints; 12 steps of 83 ms make about one turn a
    // second.
    m_timer = Clock::shared().scheduleRepeating(kStepInterval, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void OverlaySpinner::stopAnimation()
{
    m_timer.cancel();
    hide();
}

void OverlaySpinner::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(Qt::white, side / 12.0);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The bright spoke is the current step; those behind it fade.
        const int age = (m_step - i + kSpokes) % kSpokes;
        QColor colour(Qt::white);
        // Opacity falls from 1 at age 0 to 0.25 at age 11.
        colour.setAlphaF(1.0f - 0.75f * float(age) / float(kSpokes - 1));
        pen.setColor(colour);
        painter.setPen(pen);
        painter.save();
        // Each spoke is rotated 30 degrees past the one before and runs from 25 % to 45 % of the
        // smaller side, measured out from the centre.
        painter.rotate(i * 360.0 / kSpokes);
        painter.drawLine(QPointF(0, -side * 0.25), QPointF(0, -side * 0.45));
        painter.restore();
    }
}

} // namespace scrivlet
