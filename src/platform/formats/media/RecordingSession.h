// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/concurrency/SerialQueue.h"
#include "platform/formats/media/PixelDensity.h"
#include "platform/formats/media/ScreenCapture.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace scrivlet {

// The part of a screen recording that runs on its serial queue: set-up, one task per frame, the
// stop and the clean-up, which therefore never overlap. Every task holds the session, so it
// lives as long as work for it is queued, whoever dropped it.
//
// Ends (Finished) reach `ended` on the queue exactly once per begun recording; the caller hops
// to the main thread itself.
class RecordingSession : public std::enable_shared_from_this<RecordingSession> {
public:
    using Opener =
        std::function<MediaResult<std::unique_ptr<ScreenCapture>>(const ScreenCaptureArea&)>;
    using Clock = std::chrono::steady_clock;

    struct Settings {
        Opener open;
        std::chrono::milliseconds maximumDuration{10000};
        // Called on the queue when the windows can close (the stop began, or set-up failed).
        std::function<void()> closeWindows;
        // Called on the queue with the finished movie, or nothing: once per begun recording.
        std::function<void(std::optional<QString> moviePath)> ended;
        // For the benchmark: each frame's time on the queue.
        std::function<void(Clock::duration)> frameTimed;
    };

    enum class State { Idle, Capturing, Writing, Finishing, Done };

    static std::shared_ptr<RecordingSession> make(Settings settings);
    ~RecordingSession();
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    // Starts capturing `area` into a new movie at `path`, or, with no area (the screen has no
    // display to capture), fails as set-up does.
    void begin(std::optional<ScreenCaptureArea> area, QString path, PixelDensity density);
    // Stops a running capture and finishes its movie.
    void stop();
    // Stops a running capture at once and deletes its movie; nothing is reported.
    void cancel();
    // Whether the capture runs, read on the queue. Never from the queue itself.
    bool isRecording() const;
    State state() const;

private:
    explicit RecordingSession(Settings settings);
    void setUp(std::optional<ScreenCaptureArea> area);
    void captureFrame();
    void finish(bool keep);
    void fail(const QString& remoteLine, const QString& why);
    void report(std::optional<QString> moviePath);
    void scheduleFrame();

    Settings m_settings;
    mutable SerialQueue m_queue;
    // Queue-only from here on.
    State m_state = State::Idle;
    std::unique_ptr<ScreenCapture> m_capture;
    QString m_path;
    PixelDensity m_density;
    int m_framesPerSecond = 30;
    Clock::time_point m_firstFrameDue;
    qint64 m_framesScheduled = 0;
    bool m_reportedInputFailure = false;
    bool m_reported = false;
};

} // namespace scrivlet
