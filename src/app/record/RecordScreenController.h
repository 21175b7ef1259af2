// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ScreenRecorder.h"
#include "app/record/RecordScreenDelegate.h"
#include "app/record/RecordScreenState.h"
#include "platform/formats/media/RecordingSession.h"
#include "platform/services/desktop/ScreenCastPortal.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace scrivlet {

class RecordScreenWindow;

// One screen recording from the selection of its area to its movie: the selection windows on
// the main thread, and the capture and writing on the session's serial queue. The completion is
// called once, on the main thread, with the movie or nothing.
//
// Escape or a cancel while recording stops the capture at once and deletes its movie; a stop
// always ends a running capture, written or not; a set-up that fails closes the windows and
// reports nothing.
class RecordScreenController : public QObject, public ScreenRecorder, public RecordScreenDelegate {
    Q_OBJECT
public:
    struct Settings {
        // Opens the capture; by default the movie module's.
        RecordingSession::Opener open;
        std::chrono::milliseconds maximumDuration{record::kMaximumDurationMs};
        // Where the movie goes; by default a new path of its own (Document::fileURLForNewVideo).
        std::function<std::optional<QString>()> newMoviePath;
        std::function<void(RecordingSession::Clock::duration)> frameTimed;
        // Whether the screen is read through the desktop's screen-cast portal; by default on
        // Wayland, where nothing else may read it.
        std::optional<bool> castsScreen;
    };

    explicit RecordScreenController(Completion completion);
    RecordScreenController(Completion completion, Settings settings);
    ~RecordScreenController() override;

    void showWindows(QObject* sender) override;
    bool isVisible() const override;
    bool isRecording() const override;
    void stopRecording() override;

    void beginRecordingSelectedScreenAreaRect(QRectF rect, QScreen* screen) override;
    // Also the way to start without windows (tests, the benchmark).
    void beginRecording(QRectF rect, QScreen* screen, const QString& path);
    void cancel() override;

    const std::vector<RecordScreenWindow*>& windows() const { return m_windows; }

private:
    void closeWindows();
    void callCompletion(std::optional<QString> moviePath);
    void startScreenCast();
    // The area of `rect` on `screen` in the monitor the desktop shares; nothing when it shares
    // none, or another one.
    std::optional<ScreenCaptureArea> screenCastArea(QRectF rect, QScreen* screen) const;
    // A recording that waits for the desktop's answer gives up, with its movie's folder.
    bool dropWaitingRecording();

    // Asked when the record command runs, so the desktop's dialogue comes before the selection
    // and not in the middle of the recording's start.
    std::unique_ptr<ScreenCastPortal> m_portal;
    std::optional<ScreenCastPortal::Result> m_cast;
    // The recording begun before the desktop answered: its movie's path.
    std::optional<QString> m_waitingPath;
    std::function<void()> m_waitingBegin;

    Completion m_completion;
    Settings m_settings;
    std::shared_ptr<RecordingSession> m_session;
    std::vector<RecordScreenWindow*> m_windows;
};

} // namespace scrivlet
