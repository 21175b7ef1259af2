// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/canvas/CanvasVideoPlayer.h"

#include <map>
#include <memory>
#include <optional>

namespace scrivlet {

class MoviePlayer;

// The player of a recording in its editor: a MoviePlayer whose frames go to the canvas and which
// loops, jumping back to the start whenever playing reaches the end (the rate stays, so a playing
// movie goes on from the start).
class MovieCanvasPlayer final : public CanvasVideoPlayer {
public:
    // Plays the movie of `video`; nullptr (and a log line) when it cannot be opened, and the
    // canvas keeps showing the still picture.
    static std::unique_ptr<CanvasVideoPlayer> forVideo(Video& video,
                                                       std::function<void(const QImage&)> show);

    MovieCanvasPlayer(std::unique_ptr<MoviePlayer> player,
                      std::function<void(const QImage&)> showFrame);
    ~MovieCanvasPlayer() override;

    void togglePlayback() override;
    bool isPlaying() const override;
    void play() override;
    void pause() override;
    double rate() const override;
    double duration() const override;
    double currentTime() const override;
    void seek(double seconds, double toleranceBefore, double toleranceAfter) override;
    ObserverId addRateObserver(std::function<void(double rate)> observer) override;
    ObserverId addPeriodicTimeObserver(std::chrono::milliseconds interval,
                                       std::function<void(double seconds)> observer) override;
    void removeObserver(ObserverId id) override;

private:
    void rateDidChange(double rate);

    std::unique_ptr<MoviePlayer> m_player;
    ObserverId m_nextId = 1;
    std::map<ObserverId, std::function<void(double)>> m_rateObservers;
    // Our ids of time observers, and the player's.
    std::map<ObserverId, quint64> m_timeObservers;
};

} // namespace scrivlet
