// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/canvas/CanvasVideoPlayer.h"

#include <QWidget>

namespace scrivlet {

// The play/pause button of the playback bar: a white play triangle while the movie is paused,
// two pause bars while it plays. The glyph follows the player's rate, whoever changed it (this
// button, Space on the canvas, the track, the loop). It never takes the keyboard focus, so Space
// keeps going to the canvas (a push button would be "clicked" by Space as well).
class PlayPauseButton : public QWidget {
    Q_OBJECT
public:
    // `player` must outlive the button.
    PlayPauseButton(CanvasVideoPlayer* player, QWidget* parent = nullptr);
    ~PlayPauseButton() override;

    bool isPlaying() const { return m_playing; }
    void setPlaying(bool playing);
    // Pauses a playing movie and plays a paused one.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CanvasVideoPlayer* m_player;
    CanvasVideoPlayer::ObserverId m_rateObserver = 0;
    bool m_playing = false;
    bool m_pressed = false;
};

} // namespace scrivlet
