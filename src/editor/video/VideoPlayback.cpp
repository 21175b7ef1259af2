// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/video/VideoPlayback.h"

#include "editor/canvas/CanvasViewController.h"
#include "editor/content/ContentViewController.h"
#include "editor/video/MovieCanvasPlayer.h"
#include "editor/video/VideoControlsView.h"

namespace scrivlet {

void VideoPlayback::install()
{
    CanvasViewController::setVideoPlayerFactory(&MovieCanvasPlayer::forVideo);
    // A recording that cannot be played keeps its still picture and gets no bar.
    ContentViewController::setVideoControlsFactory(
        [](CanvasVideoPlayer* player, QWidget* parent) -> QWidget* {
            return player ? new VideoControlsView(player, parent) : nullptr;
        });
}

} // namespace scrivlet
