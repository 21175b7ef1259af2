// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/canvas/CanvasVideoPlayer.h"

#include <QWidget>

namespace scrivlet {

// The track of the playback bar: a dark line with a white playhead that follows playback every
// tenth of a second, and that the user presses or drags to seek. While pressed, playback pauses,
// the playhead follows the pointer, time updates do not move it and the movie seeks at every
// step; on release it plays again only if it played at the press. Seeks stop within a tenth of
// a second of the time under the pointer. Takes no keyboard focus.
class VideoControlTrackView : public QWidget {
    Q_OBJECT
public:
    // `player` must outlive the track.
    VideoControlTrackView(CanvasVideoPlayer* player, QWidget* parent = nullptr);
    ~VideoControlTrackView() override;

    double progress() const { return m_progress; }
    void setProgress(double progress);
    bool isMouseDown() const { return m_mouseDown; }
    void setMouseDown(bool down);
    // bounds width − 8.
    double lineLength() const;
    // The fraction at `x` (y-up track coordinates, the same x as Qt's).
    double progressForXPosition(double x) const;
    void setProgressWithPlaybackTime(double seconds);
    void seekToProgress(double progress);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setProgressWithMouseEvent(const QMouseEvent* event);

    CanvasVideoPlayer* m_player;
    CanvasVideoPlayer::ObserverId m_timeObserver = 0;
    bool m_mouseDown = false;
    bool m_wasPlaying = false;
    double m_progress = 0;
};

} // namespace scrivlet
