// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/video/VideoControlTrackView.h"

#include "editor/video/PlaybackProgress.h"

#include <QMouseEvent>
#include <QPainter>

namespace scrivlet {

VideoControlTrackView::VideoControlTrackView(CanvasVideoPlayer* player, QWidget* parent)
    : QWidget(parent), m_player(player)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // Every kTimeInterval (100 ms) the player reports its time, which moves the playhead; the id
    // is kept for removal in the destructor.
    m_timeObserver =
        m_player->addPeriodicTimeObserver(PlaybackProgress::kTimeInterval, [this](double seconds) {
            setProgressWithPlaybackTime(seconds);
        });
}

VideoControlTrackView::~VideoControlTrackView()
{
    // Removing the observer keeps the player from calling into a destroyed view; the player must
    // outlive the view.
    m_player->removeObserver(m_timeObserver);
}

void VideoControlTrackView::setProgress(double progress)
{
    // An unchanged progress skips the repaint.
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

double VideoControlTrackView::lineLength() const
{
    return width() - 2 * PlaybackProgress::kInset;
}

double VideoControlTrackView::progressForXPosition(double x) const
{
    return PlaybackProgress::forXPosition(x, lineLength());
}

void VideoControlTrackView::setProgressWithPlaybackTime(double seconds)
{
    // While dragging, the periodic times are ignored, so the playhead stays under the pointer
    // instead of jumping back to the player's time.
    if (m_mouseDown)
        return;
    setProgress(PlaybackProgress::forTime(seconds, m_player->duration()));
}

void VideoControlTrackView::seekToProgress(double progress)
{
    const auto time = PlaybackProgress::seekTime(progress, m_player->duration());
    if (!time)
        return; // nothing to seek in before the length is known
    m_player->seek(*time, PlaybackProgress::kSeekTolerance, PlaybackProgress::kSeekTolerance);
}

void VideoControlTrackView::setMouseDown(bool down)
{
    m_mouseDown = down;
    if (down) {
        // Whether the movie was playing at the press is remembered, so the release resumes only a
        // movie that was playing.
        m_wasPlaying = m_player->rate() != 0;
        m_player->pause();
    } else if (m_wasPlaying) {
        m_player->play();
    }
}

void VideoControlTrackView::setProgressWithMouseEvent(const QMouseEvent* event)
{
    setProgress(progressForXPosition(event->position().x()));
}

// The first seek comes before the pause, as the press's order has it.
void VideoControlTrackView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons neither seek nor start a drag.
    if (event->button() != Qt::LeftButton)
        return;
    // The progress is taken from the pointer first, because seekToProgress reads m_progress.
    setProgressWithMouseEvent(event);
    seekToProgress(m_progress);
    setMouseDown(true);
}

void VideoControlTrackView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without a left press in progress are ignored.
    if (!m_mouseDown)
        return;
    setProgressWithMouseEvent(event);
    seekToProgress(m_progress);
}

void VideoControlTrackView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_mouseDown || event->button() != Qt::LeftButton)
        return;
    // The last seek goes to the release position before setMouseDown(false) resumes playing.
    setProgressWithMouseEvent(event);
    seekToProgress(m_progress);
    setMouseDown(false);
}

void VideoControlTrackView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The y axis is flipped as in the play/pause glyph, so y counts upward from the bottom.
    painter.translate(0, height());
    painter.scale(1, -1);
    const double h = height();
    const double inset = PlaybackProgress::kInset;
    QPen line(QColor::fromRgbF(0.2, 0.2, 0.2, 1.0), 4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(line);
    // The line is drawn at half height with round caps, which reach 2 points, half the pen width,
    // past each end.
    painter.drawLine(QPointF(inset, h / 2), QPointF(inset + lineLength(), h / 2));
    QPen playhead(Qt::white, 5, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(playhead);
    const double x = PlaybackProgress::playheadX(m_progress, lineLength());
    // The 5-wide round caps reach 2.5 past each end of the playhead, so it spans the view's full
    // height.
    painter.drawLine(QPointF(x, 2.5), QPointF(x, h - 2.5));
}

} // namespace scrivlet
