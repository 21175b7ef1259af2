// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/video/MovieCanvasPlayer.h"

#include "model/content/Video.h"
#include "platform/base/concurrency/ManualClock.h"
#include "platform/formats/media/MoviePlayer.h"

#include "support/TestMovie.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace scrivlet;
using namespace std::chrono_literals;

namespace {

// The recording's player as the canvas gets it, on a movie of 1.1 s (red, green, blue, white;
// the muxer leaves the last of the twelve frames written out).
class MovieCanvasPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::quietFfmpeg();
        const QString path = m_dir.filePath(QStringLiteral("clip.mov"));
        // writeTestMovie returns an empty string on success and an error message otherwise.
        ASSERT_EQ(test::writeTestMovie(path, m_spec), QString());
        auto movie = MoviePlayer::open(path);
        ASSERT_TRUE(movie.ok()) << movie.error().toStdString();
        // A raw pointer to the movie is kept before ownership moves into the player, so play() can
        // watch buffering and seeking through movie().
        m_movie = movie.value().get();
        m_player = std::make_unique<MovieCanvasPlayer>(
            std::move(movie.value()),
            [this](const QImage& frame) { shown.push_back(frame.pixelColor(1, 1)); });
        // Waits up to 10 s for the first frame to reach the canvas.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 10000));
    }

    MoviePlayer& movie() { return *m_movie; }
    // Lets `ms` of playing pass in small steps, the decoder keeping ahead.
    void play(int ms)
    {
        for (int at = 0; at < ms; at += 20) {
            // Frames come every tenth of a second. due is the last frame boundary that the next 20
            // ms reaches: at 0.09 s, 0.09 + 0.02 = 0.11 rounds down to 0.1, so that frame must be
            // buffered first.
            const double due = std::floor((movie().currentTime() + 0.02) * 10) / 10;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const auto buffered = movie().bufferedUntil();
                    // The 1e-6 allows for rounding in the buffered time. A seek counts as ready
                    // because the loop back to the start seeks.
                    return (buffered && *buffered >= due - 1e-6) || movie().isSeeking();
                },
                10000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !movie().isSeeking(); }, 10000));
            // The manual clock is moved only here, 20 ms per step, and only after the decoder has
            // caught up.
            m_clock.advance(20ms);
        }
    }

    ManualClock m_clock;
    // Declared before m_player, so the temporary directory holding the movie is destroyed after
    // the player.
    QTemporaryDir m_dir;
    test::TestMovieSpec m_spec;
    MoviePlayer* m_movie = nullptr;
    std::unique_ptr<CanvasVideoPlayer> m_player;
    std::vector<QColor> shown;
};

} // namespace

TEST_F(MovieCanvasPlayerTest, APlayingMovieLoopsFromTheStartAndAPausedOneStaysPut)
{
    EXPECT_EQ(shown.front(), QColor(Qt::red)) << "the first frame is on the canvas at once";
    std::vector<double> rates;
    const auto id = m_player->addRateObserver([&](double rate) { rates.push_back(rate); });
    // An observer is told the current rate, 0, as soon as it is added.
    EXPECT_EQ(rates, std::vector<double>{0}) << "told the rate at once";

    m_player->togglePlayback();
    EXPECT_TRUE(m_player->isPlaying());
    play(1000);
    EXPECT_EQ(shown.back(), QColor(Qt::white));
    const size_t framesBeforeTheLoop = shown.size();
    // After 1.3 s of a 1.1 s movie, playback has wrapped around to before 0.3 s without stopping.
    play(300);
    EXPECT_TRUE(m_player->isPlaying()) << "the loop keeps the rate";
    EXPECT_LT(m_player->currentTime(), 0.3);
    EXPECT_EQ(shown.back(), QColor(Qt::red)) << "back at the start";
    EXPECT_GT(shown.size(), framesBeforeTheLoop);

    m_player->togglePlayback();
    // Playing sent rate 1 and pausing sent 0. The loop itself sent no change of rate.
    EXPECT_EQ(rates, (std::vector<double>{0, 1, 0}));
    const double paused = m_player->currentTime();
    const size_t frames = shown.size();
    // Two seconds pass on the clock while paused, yet neither the time nor the shown frames
    // change.
    m_clock.advance(2s);
    EXPECT_EQ(m_player->currentTime(), paused);
    EXPECT_EQ(shown.size(), frames);
    m_player->removeObserver(id);
}

TEST_F(MovieCanvasPlayerTest, AMovieThatCannotBeOpenedGivesNoPlayer)
{
    const QString path = m_dir.filePath(QStringLiteral("gone.mov"));
    ASSERT_EQ(test::writeTestMovie(path, m_spec), QString());
    auto video = Video::fromFile(path);
    ASSERT_TRUE(video.ok());
    // The file is deleted after the Video was made, so forVideo cannot open it and returns no
    // player.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(MovieCanvasPlayer::forVideo(*video.value(), [](const QImage&) {}));
}
