// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/RecordingSession.h"

#include "platform/base/core/Log.h"
#include "platform/base/diagnostics/CrashReporter.h"
#include "platform/formats/media/PixelDensityMetadata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace scrivlet {

namespace {

// The log category for every message of the session.
const QString kCategory = QStringLiteral("app.record");

} // namespace

std::shared_ptr<RecordingSession> RecordingSession::make(Settings settings)
{
    // The constructor is private, so std::make_shared cannot reach it. A shared_ptr is needed for
    // the shared_from_this() calls that keep queued tasks holding the session.
    return std::shared_ptr<RecordingSession>(new RecordingSession(std::move(settings)));
}

RecordingSession::RecordingSession(Settings settings)
    : m_settings(std::move(settings)), m_queue(QStringLiteral("com.orvelt.scrivlet.recordScreen"))
{
}

RecordingSession::~RecordingSession()
{
    // The last task let go of it: whatever still runs is stopped and its movie deleted.
    if (m_capture)
        finish(false);
}

void RecordingSession::begin(std::optional<ScreenCaptureArea> area, QString path,
                             PixelDensity density)
{
    // The task holds a strong reference. A begin after another begin, or after a cancel, finds the
    // state no longer Idle and does nothing.
    m_queue.async(
        [self = shared_from_this(), area = std::move(area), path = std::move(path), density] {
            if (self->m_state != State::Idle)
                return;
            self->m_path = path;
            self->m_density = density;
            self->setUp(area);
        });
}

void RecordingSession::stop()
{
    m_queue.async([self = shared_from_this()] { self->finish(true); });
}

void RecordingSession::cancel()
{
    // m_reported is set before finish(), so report() returns at once and `ended` is never called
    // for a cancelled recording.
    m_queue.async([self = shared_from_this()] {
        // A recording cancelled before it began never begins.
        if (self->m_state == State::Idle)
            self->m_state = State::Done;
        self->m_reported = true;
        self->finish(false);
    });
}

bool RecordingSession::isRecording() const
{
    bool running = false;
    m_queue.sync(
        [this, &running] { running = m_state == State::Capturing || m_state == State::Writing; });
    return running;
}

RecordingSession::State RecordingSession::state() const
{
    State state = State::Idle;
    m_queue.sync([this, &state] { state = m_state; });
    return state;
}

void RecordingSession::setUp(std::optional<ScreenCaptureArea> area)
{
    // With no area, set-up fails: the movie path is removed, the windows close, and `ended` gets
    // nothing.
    if (!area)
        return fail(QStringLiteral("RecordScreen: could not get display ID"),
                    QStringLiteral("nothing can capture the selection's screen"));
    // The rate is clamped to at least 1, so scheduleFrame() never divides by zero.
    m_framesPerSecond = std::max(1, area->framesPerSecond);
    auto opened = m_settings.open(*area);
    if (!opened)
        return fail(QStringLiteral("RecordScreen: could not add capture input or output"),
                    opened.error());
    m_capture = std::move(opened.value());
    const MediaStatus writer = m_capture->createWriter(m_path);
    if (!writer)
        return fail(
            QStringLiteral("RecordScreen: Error creating asset writer %1").arg(writer.error()),
            writer.error());
    m_state = State::Capturing;
    Log::info(kCategory, QStringLiteral("Recording..."));
    // The longest recording counts from here, not from the first frame.
    const std::weak_ptr<RecordingSession> weak = weak_from_this();
    m_queue.asyncAfter(m_settings.maximumDuration, [weak] {
        if (const auto self = weak.lock())
            self->finish(true);
    });
    m_firstFrameDue = Clock::now();
    m_framesScheduled = 0;
    scheduleFrame();
}

void RecordingSession::scheduleFrame()
{
    // Frames are due on a fixed grid from the start, so a slow frame does not shift the rest.
    const auto interval = std::chrono::microseconds(1000000 / m_framesPerSecond);
    const Clock::time_point due = m_firstFrameDue + interval * m_framesScheduled++;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
    m_queue.asyncAfter(std::max(wait, std::chrono::milliseconds(0)),
                       [self = shared_from_this()] { self->captureFrame(); });
}

void RecordingSession::captureFrame()
{
    // Once finish() or fail() has left Capturing and Writing, no frame is taken and nothing is
    // rescheduled, which ends the frame chain.
    if (m_state != State::Capturing && m_state != State::Writing)
        return;
    const Clock::time_point started = Clock::now();
    const ScreenCapture::FrameReport frame = m_capture->captureFrame();
    if (m_settings.frameTimed)
        m_settings.frameTimed(Clock::now() - started);
    if (frame.capturedLate)
        CrashReporter::remoteLog(QStringLiteral("System busy, video capture dropped buffer."));
    switch (frame.result) {
    case ScreenCapture::FrameResult::Appended:
        // The first appended frame moves the state to Writing; no later frame result moves it
        // back.
        m_state = State::Writing;
        break;
    case ScreenCapture::FrameResult::WriterNotReady:
        CrashReporter::remoteLog(
            QStringLiteral("Asset writer input isn't ready for frame, dropping."));
        break;
    case ScreenCapture::FrameResult::WriterInputFailed:
        // Every later frame fails the same way: one line says it.
        if (!m_reportedInputFailure) {
            CrashReporter::remoteLog(QStringLiteral("RecordScreen: asset writer can't add input"));
            Log::warning(kCategory, frame.error);
        }
        m_reportedInputFailure = true;
        break;
    case ScreenCapture::FrameResult::CaptureFailed:
        Log::warning(kCategory, QStringLiteral("A frame was not captured: %1").arg(frame.error));
        break;
    }
    // The next frame is scheduled whatever this frame's result was, so only finish() ends the
    // capture.
    scheduleFrame();
}

void RecordingSession::finish(bool keep)
{
    // A running capture always stops, written or not; a later stop finds nothing to do.
    if (m_state != State::Capturing && m_state != State::Writing && !m_capture)
        return;
    // This is read before the capture is finished and reset, since both end its writing state.
    const bool wrote = m_capture && m_capture->isWriting();
    m_state = State::Finishing;
    if (m_settings.closeWindows)
        m_settings.closeWindows();
    MediaStatus finished = mediaSuccess();
    if (m_capture)
        finished = m_capture->finish();
    m_capture.reset();
    std::optional<QString> movie;
    // The movie is kept only when it was asked for, at least one frame was written, and the muxer
    // finished. If storing the density fails, the movie is deleted like any other.
    if (keep && wrote && finished) {
        // The muxer has closed the file: the density item goes into its finished index.
        const MediaStatus density = PixelDensityMetadata::write(m_path, m_density);
        if (density)
            movie = m_path;
        else
            Log::warning(kCategory,
                         QStringLiteral("The recording's density could not be stored: %1")
                             .arg(density.error()));
    } else if (keep && !finished) {
        Log::warning(kCategory,
                     QStringLiteral("The recording was not finished: %1").arg(finished.error()));
    }
    // A movie with no frames is removed without a warning. QDir::rmdir removes only an empty
    // folder.
    if (!movie && !m_path.isEmpty()) {
        QFile::remove(m_path);
        // The movie's folder was made for it alone.
        QDir().rmdir(QFileInfo(m_path).absolutePath());
    }
    // The state becomes Done before `ended` is called, so anything `ended` queries on the queue
    // sees a finished session.
    m_state = State::Done;
    report(movie);
}

void RecordingSession::fail(const QString& remoteLine, const QString& why)
{
    CrashReporter::remoteLog(remoteLine);
    Log::warning(kCategory, QStringLiteral("The recording could not start: %1").arg(why));
    if (m_capture) {
        // The result of finishing a half-opened capture is not used; the recording is reported as
        // failed anyway.
        m_capture->finish();
        m_capture.reset();
    }
    if (!m_path.isEmpty()) {
        QFile::remove(m_path);
        QDir().rmdir(QFileInfo(m_path).absolutePath());
    }
    m_state = State::Done;
    // Unlike finish(), the windows close only after the clean-up.
    if (m_settings.closeWindows)
        m_settings.closeWindows();
    report(std::nullopt);
}

void RecordingSession::report(std::optional<QString> moviePath)
{
    // This guard makes `ended` run at most once, whether the end comes from finish(), fail() or
    // the destructor.
    if (m_reported)
        return;
    m_reported = true;
    if (m_settings.ended)
        m_settings.ended(std::move(moviePath));
}

} // namespace scrivlet
