// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include <functional>
#include <memory>

namespace scrivlet {

class Video;

// What the canvas needs of the player of a recording. The player itself comes with the playback
// controls; the canvas makes one through the factory set with
// CanvasViewController::setVideoPlayerFactory, and a recording shows its still picture while
// none is set.
//
// The player hands every frame it shows to the canvas, which paints it under the marks (so a
// snapshot of the canvas holds the frame too; a native video surface would come out black).
// A playing movie that reaches its end starts again from the beginning and keeps playing; a
// paused one stays paused. The player must stop calling `showFrame` once it is destroyed.
class CanvasVideoPlayer {
public:
    virtual ~CanvasVideoPlayer() = default;

    // Pauses a playing movie and plays a paused one.
    virtual void togglePlayback() = 0;
    virtual bool isPlaying() const = 0;
};

using VideoPlayerFactory = std::function<std::unique_ptr<CanvasVideoPlayer>(
    Video& video, std::function<void(const QImage& frame)> showFrame)>;

} // namespace scrivlet
