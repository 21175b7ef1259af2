// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

namespace scrivlet {

class Video;

// What the canvas and the playback bar need of the player of a recording. The canvas makes one
// through the factory set with CanvasViewController::setVideoPlayerFactory, and a recording
// shows its still picture while none is set; the bar (ContentViewController's controls factory)
// gets the same player.
//
// The player hands every frame it shows to the canvas, which paints it under the marks (so a
// snapshot of the canvas holds the frame too; a native video surface would come out black).
// A playing movie that reaches its end starts again from the beginning and keeps playing; a
// paused one stays paused. The player must stop calling `showFrame` and every observer once it
// is destroyed. Main thread only.
class CanvasVideoPlayer {
public:
    using ObserverId = quint64;

    virtual ~CanvasVideoPlayer() = default;

    // Pauses a playing movie and plays a paused one.
    virtual void togglePlayback() = 0;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // 0 while paused, 1 while playing.
    virtual double rate() const = 0;

    // The movie's length in seconds; 0 while it is unknown.
    virtual double duration() const = 0;
    virtual double currentTime() const = 0;
    // Jumps to `seconds`, stopping anywhere from `toleranceBefore` before to `toleranceAfter`
    // after it.
    virtual void seek(double seconds, double toleranceBefore, double toleranceAfter) = 0;

    // Calls `observer` with the rate at once and whenever it changes, whoever changed it.
    virtual ObserverId addRateObserver(std::function<void(double rate)> observer) = 0;
    // Calls `observer` with the current time every `interval` while playing, and at once when
    // time jumps (a finished seek, a start or stop, the loop back to the start).
    virtual ObserverId addPeriodicTimeObserver(std::chrono::milliseconds interval,
                                               std::function<void(double seconds)> observer) = 0;
    virtual void removeObserver(ObserverId id) = 0;
};

using VideoPlayerFactory = std::function<std::unique_ptr<CanvasVideoPlayer>(
    Video& video, std::function<void(const QImage& frame)> showFrame)>;

} // namespace scrivlet
