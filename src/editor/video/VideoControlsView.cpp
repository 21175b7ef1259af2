// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/video/VideoControlsView.h"

#include "editor/content/ViewGeometry.h"
#include "editor/video/PlayPauseButton.h"
#include "editor/video/VideoControlTrackView.h"

#include <algorithm>
#include <cmath>

namespace scrivlet {

VideoControlsView::VideoControlsView(CanvasVideoPlayer* player, QWidget* parent)
    : QWidget(parent), m_player(player), m_button(new PlayPauseButton(player, this)),
      m_track(new VideoControlTrackView(player, this))
{
    // The bar never takes keyboard focus, so a click on it leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

// std::round takes halves away from zero: in the 62-point bar the button sits at y 21 and the
// track at y 22.
Rect VideoControlsView::buttonFrame(Size size)
{
    return {kButtonX, std::round((size.height - kButtonHeight) / 2), kButtonWidth, kButtonHeight};
}

Rect VideoControlsView::trackFrame(Size size)
{
    // The track starts 42 + 17 + 26 = 85 points from the left edge. In a bar 400 wide it is 400 −
    // 85 − 42 = 273 points wide.
    const double x = kButtonX + kButtonWidth + kTrackGap;
    return {x, std::round((size.height - kTrackHeight) / 2), size.width - x - kRightMargin,
            kTrackHeight};
}

void VideoControlsView::resizeEvent(QResizeEvent* /*event*/)
{
    const Size size = Size::fromQt(QSizeF(this->size()));
    // Frames are worked out y-up and then converted with the bar's height into the coordinates Qt
    // places children in.
    m_button->setGeometry(ViewGeometry::toQt(buttonFrame(size), size.height).toRect());
    Rect track = trackFrame(size);
    // A bar narrower than 85 + 42 = 127 points would give the track a negative width, so the width
    // is clamped to zero before it reaches Qt.
    track.size.width = std::max(track.size.width, 0.0);
    m_track->setGeometry(ViewGeometry::toQt(track, size.height).toRect());
}

} // namespace scrivlet
