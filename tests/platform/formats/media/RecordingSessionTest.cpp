// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/RecordingSession.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace scrivlet;
using namespace std::chrono_literals;

namespace {

// What a fake capture did, seen from the test's thread.
struct Probe {
    // Incremented on each captureFrame call, whether or not the frame was appended.
    std::atomic<int> frames{0};
    std::atomic<int> finishes{0};
    // Set when a FakeCapture is built and cleared by finish, so a false value after the session
    // ends means the capture was finished.
    std::atomic<bool> capturing{false};
    // The result every captureFrame reports; tests change it before make so that no frame is ever
    // appended.
    ScreenCapture::FrameResult result = ScreenCapture::FrameResult::Appended;
};

// A capture that makes its movie file and counts its frames; no screen, no encoder.
class FakeCapture final : public ScreenCapture {
public:
    explicit FakeCapture(std::shared_ptr<Probe> probe) : m_probe(std::move(probe))
    {
        m_probe->capturing = true;
    }
    QSize frameSize() const override { return {320, 240}; }
    // Creates an empty movie file so tests can see it appear and later be deleted; the only
    // failure is the file not opening.
    MediaStatus createWriter(const QString& path) override
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return MediaStatus::failure(QStringLiteral("cannot write"));
        return mediaSuccess();
    }
    FrameReport captureFrame() override
    {
        ++m_probe->frames;
        // Only an appended frame starts writing, so with WriterInputFailed isWriting stays false
        // for the whole capture.
        if (m_probe->result == FrameResult::Appended)
            m_writing = true;
        return {m_probe->result, false, QString()};
    }
    bool isWriting() const override { return m_writing; }
    int framesWritten() const override { return m_probe->frames; }
    MediaStatus finish() override
    {
        ++m_probe->finishes;
        m_probe->capturing = false;
        return mediaSuccess();
    }

private:
    std::shared_ptr<Probe> m_probe;
    bool m_writing = false;
};

// Collects the session's ends; waits for them without sleeping.
struct Ends {
    std::mutex mutex;
    std::condition_variable signal;
    // One entry per ended call, std::nullopt when the session reported no movie.
    std::vector<std::optional<QString>> movies;
    int windowCloses = 0;

    // Returns false if fewer than count ends arrive within the timeout; the predicate is rechecked
    // after each notify, which also covers spurious wakeups.
    bool waitFor(size_t count, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock lock(mutex);
        return signal.wait_for(lock, timeout, [&] { return movies.size() >= count; });
    }
};

class RecordingSessionTest : public ::testing::Test {
protected:
    // Every session shares the fixture's probe and ends; with opens false the open callback fails
    // as if the display were missing.
    std::shared_ptr<RecordingSession> make(std::chrono::milliseconds maximum = 1h,
                                           bool opens = true)
    {
        RecordingSession::Settings settings;
        settings.maximumDuration = maximum;
        settings.open = [probe = probe, opens](const ScreenCaptureArea&) {
            using Result = MediaResult<std::unique_ptr<ScreenCapture>>;
            if (!opens)
                return Result::failure(QStringLiteral("no such display"));
            return Result::success(std::make_unique<FakeCapture>(probe));
        };
        // Both callbacks take the mutex because waitFor reads the same members from the test
        // thread.
        settings.closeWindows = [this] {
            const std::lock_guard lock(ends.mutex);
            ++ends.windowCloses;
        };
        settings.ended = [this](std::optional<QString> movie) {
            const std::lock_guard lock(ends.mutex);
            ends.movies.push_back(std::move(movie));
            ends.signal.notify_all();
        };
        return RecordingSession::make(std::move(settings));
    }

    ScreenCaptureArea area() const { return {QStringLiteral(":0"), QRect(0, 0, 320, 240), 30}; }
    QString moviePath() const { return folder.filePath(QStringLiteral("movie/Recording.mov")); }

    // The movie path points into this subfolder, so it must exist before createWriter opens the
    // file.
    void SetUp() override { ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("movie"))); }

    QTemporaryDir folder;
    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    Ends ends;
};

} // namespace

// The second stop must be a no-op: one finish, one ended report, and the state stays Done.
TEST_F(RecordingSessionTest, AStopEndsTheCaptureOnceAndALaterStopDoesNothing)
{
    auto session = make();
    session->begin(area(), moviePath(), {320, 240, 320, 240});
    EXPECT_TRUE(session->isRecording());
    session->stop();
    session->stop();
    ASSERT_TRUE(ends.waitFor(1));
    EXPECT_EQ(session->state(), RecordingSession::State::Done);
    EXPECT_FALSE(session->isRecording());
    EXPECT_EQ(probe->finishes.load(), 1);
    EXPECT_FALSE(probe->capturing.load());
    EXPECT_EQ(ends.movies.size(), 1U);
    EXPECT_GE(ends.windowCloses, 1);
}

TEST_F(RecordingSessionTest, TheLongestRecordingEndsByItselfOnce)
{
    // 300 ms is the maximum duration, so the session ends with no stop; the later stop finds it
    // Done and changes nothing.
    auto session = make(300ms);
    const auto started = std::chrono::steady_clock::now();
    session->begin(area(), moviePath(), {320, 240, 320, 240});
    ASSERT_TRUE(ends.waitFor(1));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_GT(probe->frames.load(), 0);
    session->stop();
    EXPECT_EQ(session->state(), RecordingSession::State::Done);
    EXPECT_EQ(ends.movies.size(), 1U);
    EXPECT_EQ(probe->finishes.load(), 1);
}

TEST_F(RecordingSessionTest, ACancelStopsTheCaptureAtOnceDeletesTheMovieAndReportsNothing)
{
    auto session = make();
    session->begin(area(), moviePath(), {320, 240, 320, 240});
    ASSERT_TRUE(session->isRecording());
    ASSERT_TRUE(QFile::exists(moviePath()));
    // Cancel completes before it returns, so state, probe and file are checked at once, and the
    // 100 ms wait must time out because ended is never called.
    session->cancel();
    EXPECT_EQ(session->state(), RecordingSession::State::Done);
    EXPECT_FALSE(probe->capturing.load());
    EXPECT_FALSE(QFile::exists(moviePath()));
    EXPECT_FALSE(ends.waitFor(1, 100ms));
}

TEST_F(RecordingSessionTest, AStopEndsACaptureWhoseWritingNeverStarted)
{
    // No frame is ever appended, so the stop has no movie to report: the file is deleted and
    // std::nullopt is reported.
    probe->result = ScreenCapture::FrameResult::WriterInputFailed;
    auto session = make();
    session->begin(area(), moviePath(), {320, 240, 320, 240});
    ASSERT_TRUE(session->isRecording());
    session->stop();
    ASSERT_TRUE(ends.waitFor(1));
    EXPECT_EQ(ends.movies.front(), std::nullopt);
    EXPECT_FALSE(probe->capturing.load());
    EXPECT_FALSE(QFile::exists(moviePath()));
    EXPECT_GE(ends.windowCloses, 1);
}

TEST_F(RecordingSessionTest, AFailedSetUpClosesTheWindowsAndReportsNothing)
{
    // Without a display area, and with one whose open fails, the session ends the same way: one
    // window close and no movie.
    for (const bool hasDisplay : {false, true}) {
        // The fixture's ends is shared by both rounds, so it is reset before each.
        ends.movies.clear();
        ends.windowCloses = 0;
        auto session = make(1h, false);
        session->begin(hasDisplay ? std::optional(area()) : std::nullopt, moviePath(), {});
        ASSERT_TRUE(ends.waitFor(1)) << hasDisplay;
        EXPECT_EQ(ends.movies.front(), std::nullopt);
        EXPECT_EQ(ends.windowCloses, 1);
        EXPECT_FALSE(session->isRecording());
    }
}
