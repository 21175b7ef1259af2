// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Rect.h"

#include <QWidget>

namespace scrivlet {

class CanvasVideoPlayer;
class PlayPauseButton;
class VideoControlTrackView;

// The playback bar of a recording: the play/pause button and the track, laid out in y-up terms
// (the button 42 points from the left edge, the track 26 points after it and 42 before the
// right edge, both centred vertically). It draws nothing itself.
class VideoControlsView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kButtonX = 42;
    static constexpr double kButtonWidth = 17;
    static constexpr double kButtonHeight = 21;
    static constexpr double kTrackGap = 26;
    static constexpr double kTrackHeight = 19;
    static constexpr double kRightMargin = 42;

    // `player` must outlive the bar.
    VideoControlsView(CanvasVideoPlayer* player, QWidget* parent = nullptr);

    CanvasVideoPlayer* videoPlayer() const { return m_player; }
    PlayPauseButton* playPauseButton() const { return m_button; }
    VideoControlTrackView* controlTrackView() const { return m_track; }

    // The frames in a bar of `size`, y-up.
    static Rect buttonFrame(Size size);
    static Rect trackFrame(Size size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CanvasVideoPlayer* m_player;
    PlayPauseButton* m_button;
    VideoControlTrackView* m_track;
};

} // namespace scrivlet
