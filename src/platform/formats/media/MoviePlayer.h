// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/concurrency/Clock.h"
#include "platform/formats/media/MediaResult.h"
#include "platform/formats/media/MovieFrameSequence.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace scrivlet {

class MovieDecoderThread;

// Plays a movie file: a rate (0 paused, 1 playing), a current time that runs with the clock
// while playing, jumps with tolerances, time observers, and the frame to show now. Decoding runs
// ahead on a thread of its own (MovieDecoderThread); what is shown when is decided here, on the
// main thread, against Clock::shared(), so tests drive playback with a ManualClock.
//
// At the end of the movie the player keeps its rate and its time stays at the end; it announces
// didPlayToEnd and whoever wants a loop jumps back. Playing again from the end reaches the end
// at once. A jump lets the time stand at its target until the decoder has reached it, then goes
// on from the time actually reached. Main thread only.
class MoviePlayer : public QObject {
    Q_OBJECT
public:
    using ObserverId = quint64;

    // Opens the movie through the movie module and starts decoding its first frame.
    static MediaResult<std::unique_ptr<MoviePlayer>> open(const QString& path);
    explicit MoviePlayer(std::unique_ptr<MovieFrameSequence> sequence);
    ~MoviePlayer() override;

    double rate() const { return m_rate; }
    void setRate(double rate);
    void play() { setRate(1); }
    void pause() { setRate(0); }

    // Seconds; 0 when the file does not say.
    double duration() const { return m_duration; }
    double currentTime() const;
    // Jumps to `seconds`, stopping anywhere from `toleranceBefore` before to `toleranceAfter`
    // after it (negative tolerances count as none). A time that is not a number is ignored;
    // times outside the movie are moved to its start or, when its length is known, its end.
    void seek(double seconds, double toleranceBefore, double toleranceAfter);
    bool isSeeking() const { return m_seeking; }

    // The frame shown now (null until the first one is decoded).
    const QImage& currentFrame() const { return m_frame; }
    // How far frames are decoded ahead (MovieDecoderThread::bufferedUntil).
    std::optional<double> bufferedUntil() const;

    // Calls `observer` with the current time every `interval` while playing, and at once on every
    // jump in time: a finished seek, a start or stop of playing, the end of the movie.
    ObserverId addPeriodicTimeObserver(Clock::Duration interval,
                                       std::function<void(double seconds)> observer);
    void removeTimeObserver(ObserverId id);

signals:
    void rateChanged(double rate);
    void frameChanged(const QImage& frame);
    // Playing reached the end of the movie.
    void didPlayToEnd();
    // Decoding stopped for good; the message is worded for a person.
    void failed(const QString& message);

private:
    struct TimeObserver {
        ObserverId id = 0;
        Clock::Duration interval{0};
        std::function<void(double)> call;
        ClockTimer timer;
    };

    bool isAdvancing() const;
    // Fixes the current time as the new starting point of the running clock.
    void reanchor();
    void tick();
    void decoderDidProgress();
    void show(const QImage& frame);
    void reachEnd(double time);
    void updateTimers();
    void notifyTimeObservers();

    Clock& m_clock;
    std::unique_ptr<MovieDecoderThread> m_decoder;
    double m_duration = 0;
    double m_rate = 0;
    double m_time = 0;
    Clock::Duration m_anchor{0};
    bool m_seeking = false;
    bool m_atEnd = false;
    bool m_failed = false;
    quint64 m_generation = 0;
    QImage m_frame;
    ClockTimer m_tick;
    std::vector<TimeObserver> m_observers;
    ObserverId m_nextObserver = 1;
};

} // namespace scrivlet
