// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/video/PlayPauseButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace scrivlet {

PlayPauseButton::PlayPauseButton(CanvasVideoPlayer* player, QWidget* parent)
    : QWidget(parent), m_player(player)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // The glyph follows the player's rate: any rate other than 0 shows the pause bars; the id is
    // kept for removal in the destructor.
    m_rateObserver = m_player->addRateObserver([this](double rate) { setPlaying(rate != 0); });
}

PlayPauseButton::~PlayPauseButton()
{
    // Removing the observer keeps the player from calling a lambda that captures this after the
    // button is gone; the player must still be alive here.
    m_player->removeObserver(m_rateObserver);
}

void PlayPauseButton::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    update();
}

void PlayPauseButton::clicked()
{
    // Only the player is told; the glyph changes when the rate observer reports the new rate.
    if (m_playing)
        m_player->pause();
    else
        m_player->play();
}

void PlayPauseButton::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void PlayPauseButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press and a left release inside the button, so pressing and dragging
    // out before releasing cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        clicked();
}

void PlayPauseButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glyph's coordinates have y going up.
    painter.translate(0, height());
    painter.scale(1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    if (m_playing) {
        // The two pause bars are rounded rectangles 6 wide and 18 high, 4 apart.
        path.addRoundedRect(QRectF(0.97, 0.6, 6, 18), 3, 3);
        path.addRoundedRect(QRectF(10.97, 0.6, 6, 18), 3, 3);
    } else {
        path.moveTo(3.39, 18.48);
        path.cubicTo(1.52, 19.64, 0, 18.8, 0, 16.6);
        path.lineTo(0, 3.4);
        path.cubicTo(0, 1.2, 1.51, 0.36, 3.39, 1.53);
        path.lineTo(13.6, 7.89);
        path.cubicTo(15.47, 9.06, 15.47, 10.94, 13.6, 12.11);
        path.lineTo(3.39, 18.48);
        path.closeSubpath();
    }
    painter.drawPath(path);
}

} // namespace scrivlet
