// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/MoviePlayer.h"

#include "platform/base/concurrency/ManualClock.h"
#include "platform/formats/media/MovieModule.h"

#include "support/TestMovie.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace scrivlet;
using namespace std::chrono_literals;

namespace {

// A movie at 10 frames a second: red, green, blue and white, three frames each. The muxer's edit
// list leaves the last frame out, so the file says 1.1 s and holds 11 frames; the tests go by
// what the file says.
class MoviePlayerTest : public ::testing::Test {
protected:
    // Writes the clip into the temporary directory before each test. A non-empty message from the
    // writer is a failure, and the ASSERT in SetUp then keeps the test body from running on a
    // missing file.
    void SetUp() override
    {
        test::quietFfmpeg();
        m_path = m_dir.filePath(QStringLiteral("clip.mov"));
        const QString failure = test::writeTestMovie(m_path, m_spec);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    // Failures are recorded with EXPECT and a null pointer is returned, which each test then stops
    // on with ASSERT_TRUE. On success the first jump has already finished, so callers find a
    // decoded first frame.
    std::unique_ptr<MoviePlayer> open()
    {
        auto player = MoviePlayer::open(m_path);
        EXPECT_TRUE(player.ok()) << player.error().toStdString();
        if (!player)
            return nullptr;
        EXPECT_TRUE(settled(*player.value()));
        return std::move(player.value());
    }
    // Waits for the jump in progress (the first frame after opening).
    static bool settled(const MoviePlayer& player)
    {
        // Runs the Qt event loop while polling, so results queued by the decoder can arrive.
        // Returns false if the jump has not finished after 10 s.
        return QTest::qWaitFor([&] { return !player.isSeeking(); }, 10000);
    }
    // Moves the clock to `seconds` of playing in steps, letting the decoder keep ahead of each.
    void playUntil(const MoviePlayer& player, double seconds)
    {
        // The target is rounded to whole milliseconds, so 0.35 s becomes 350 ms.
        const auto target = Clock::Duration(std::llround(seconds * 1000));
        while (m_clock.now() - m_start < target) {
            // Steps are at most 20 ms, and the last one is shortened to land exactly on the
            // target: at 340 ms elapsed toward 350 ms, the step is 10 ms.
            const auto step = std::min(Clock::Duration(20), target - (m_clock.now() - m_start));
            // This is the start of the frame that is due once this step is taken: at currentTime
            // 0.33 and 10 fps, floor((0.33 + 0.02) * 10) / 10 = 0.3, so frames through 0.3 s must
            // be buffered before the clock moves.
            const double dueFrame =
                std::floor((player.currentTime() + 0.02) * m_spec.fps) / m_spec.fps;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const auto buffered = player.bufferedUntil();
                    // The 1e-6 slack absorbs rounding in the reported buffered time. The loop
                    // waits for the decoder rather than racing it, so the frame shown never
                    // depends on decoding speed.
                    return buffered && *buffered >= dueFrame - 1e-6;
                },
                10000))
                << "frames up to " << dueFrame << " s are decoded";
            // The clock moves only after the due frame is buffered, so the tests expect time and
            // picture to follow this clock step by step.
            m_clock.advance(step);
        }
    }
    void startPlaying(MoviePlayer& player)
    {
        // m_start is set back by the time already played, so playUntil measures from movie time
        // zero. Resuming at 0.35 s puts m_start 350 ms before now, and playUntil(0.75) then
        // advances only 400 ms more.
        m_start = m_clock.now() - Clock::Duration(std::llround(player.currentTime() * 1000));
        player.play();
    }
    QColor shown(const MoviePlayer& player) const
    {
        // The centre pixel is enough to tell which of the four colours is on screen.
        return player.currentFrame().pixelColor(m_spec.size.width() / 2, m_spec.size.height() / 2);
    }

    // The tests advance this clock by hand and expect the player's time to follow it while
    // playing.
    ManualClock m_clock;
    // The clock reading at which play would have started from time zero; startPlaying sets it.
    Clock::Duration m_start{0};
    QTemporaryDir m_dir;
    QString m_path;
    test::TestMovieSpec m_spec;
};

} // namespace

TEST_F(MoviePlayerTest, PlaysItsFramesInTimeAndKeepsItsRateAtTheEnd)
{
    auto player = open();
    ASSERT_TRUE(player);
    // The 0.11 tolerance covers the frame the edit list drops: the spec describes 1.2 s and the
    // file says 1.1 s.
    EXPECT_NEAR(player->duration(), m_spec.seconds(), 0.11);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_EQ(shown(*player), QColor(Qt::red)) << "a paused movie shows its first frame";

    QSignalSpy rates(player.get(), &MoviePlayer::rateChanged);
    QSignalSpy ends(player.get(), &MoviePlayer::didPlayToEnd);
    // rateChanged must be emitted during play() itself, before any clock step.
    startPlaying(*player);
    ASSERT_EQ(rates.count(), 1);
    EXPECT_EQ(rates.at(0).at(0).toDouble(), 1.0);

    // 0.35 s lies in the frame from 0.3 to 0.4 s, the first green one.
    playUntil(*player, 0.35);
    EXPECT_NEAR(player->currentTime(), 0.35, 1e-9);
    EXPECT_EQ(shown(*player), QColor(Qt::green));

    player->pause();
    // The clock keeps running while the movie is paused.
    m_clock.advance(500ms);
    EXPECT_NEAR(player->currentTime(), 0.35, 1e-9) << "a paused movie's time stands";
    EXPECT_EQ(shown(*player), QColor(Qt::green));

    // Resuming recomputes m_start from 0.35 s, so the 500 ms spent paused is not counted as play.
    startPlaying(*player);
    playUntil(*player, 0.75);
    EXPECT_EQ(shown(*player), QColor(Qt::blue));
    // 1.5 s is past the 1.1 s end. didPlayToEnd must fire once, even though the clock keeps
    // advancing afterwards.
    playUntil(*player, 1.5);
    EXPECT_EQ(ends.count(), 1);
    EXPECT_DOUBLE_EQ(player->currentTime(), player->duration()) << "the time stays at the end";
    EXPECT_EQ(player->rate(), 1) << "the player keeps its rate at the end";
    // The end time of 1.1 s shows the last kept frame, the one from 1.0 s, which is white.
    EXPECT_EQ(shown(*player), QColor(Qt::white));
}

TEST_F(MoviePlayerTest, JumpsLandWithinTheirTolerancesOnTheFrameShownThere)
{
    auto player = open();
    ASSERT_TRUE(player);
    // Each case seeks to target with tolerances before and after it. time is where the player must
    // land, and the colour expected there comes from the spec. The cases run in order on one
    // player, so the last ones jump backwards from earlier positions.
    const struct {
        double target, before, after;
        double time;
    } cases[] = {
        {0.65, 0, 0, 0.65},    // exact: the time asked, the frame on screen then
        {0.65, 0.1, 0.1, 0.6}, // the frame that starts at the window's start
        {0.25, 0.1, 0.1, 0.2}, // the next frame, which starts within the window
        {1.0, 0.5, 0, 0.5},    // a wide window stops early
        {5, 0.1, 0.1, 1.0},    // past the end (1.1 s): the last frame, within the tolerance
        {-3, 0.1, 0.1, 0},     // before the start: the start
        {0.12, 0, 0, 0.12},    // backwards from there, exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "seek to " << c.target);
        player->seek(c.target, c.before, c.after);
        ASSERT_TRUE(settled(*player));
        // The 1e-9 bound means the landing time must be exact, not merely inside the window.
        EXPECT_NEAR(player->currentTime(), c.time, 1e-9);
        EXPECT_EQ(shown(*player), m_spec.colourAt(c.time));
    }

    // A NaN target returns without starting a jump, so the time stays at 0.12 from the last case.
    player->seek(std::numeric_limits<double>::quiet_NaN(), 0.1, 0.1);
    EXPECT_FALSE(player->isSeeking()) << "a time that is not a number is ignored";
    EXPECT_NEAR(player->currentTime(), 0.12, 1e-9);
}

TEST_F(MoviePlayerTest, JumpsAskedInARowEndWhereTheLastOneAsked)
{
    auto player = open();
    ASSERT_TRUE(player);
    QSignalSpy frames(player.get(), &MoviePlayer::frameChanged);
    for (double t : {0.1, 0.5, 0.9, 1.1, 0.3})
        player->seek(t, 0, 0);
    // Five jumps are asked for without waiting, each replacing the one before. currentTime already
    // reports the last target before any decoding finishes.
    EXPECT_NEAR(player->currentTime(), 0.3, 1e-9) << "the time stands at the target meanwhile";
    ASSERT_TRUE(settled(*player));
    EXPECT_NEAR(player->currentTime(), 0.3, 1e-9);
    EXPECT_EQ(shown(*player), QColor(Qt::green));
    // Frames for earlier targets may or may not be emitted. Only the final emitted frame is
    // checked, and it must be the green one at 0.3 s.
    ASSERT_GE(frames.count(), 1);
    EXPECT_EQ(frames.last().at(0).value<QImage>().pixelColor(1, 1), QColor(Qt::green));
}

TEST_F(MoviePlayerTest, TimeObserversFollowPlayingAtTheirIntervalAndEveryJump)
{
    auto player = open();
    ASSERT_TRUE(player);
    std::vector<double> times;
    // The returned id is what removeTimeObserver takes later.
    const auto id = player->addPeriodicTimeObserver(100ms, [&](double t) { times.push_back(t); });
    m_clock.advance(300ms);
    EXPECT_TRUE(times.empty()) << "nothing while paused";

    startPlaying(*player);
    // play() reports the current time once, at once, before any clock step.
    ASSERT_EQ(times.size(), 1u) << "starting to play is a jump";
    playUntil(*player, 0.25);
    // Playing to 0.25 s crosses the 100 ms marks at 0.1 and 0.2 s, adding two calls to the one
    // from starting.
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[1], 0.1, 1e-9);
    EXPECT_NEAR(times[2], 0.2, 1e-9);

    player->pause();
    EXPECT_EQ(times.size(), 4u) << "stopping is a jump";
    player->seek(0.9, 0, 0);
    ASSERT_TRUE(settled(*player));
    // The jump is reported when the seek finishes, not when it is asked for, hence the settled
    // wait first.
    ASSERT_EQ(times.size(), 5u) << "a finished seek is a jump";
    EXPECT_NEAR(times.back(), 0.9, 1e-9);

    player->removeTimeObserver(id);
    startPlaying(*player);
    playUntil(*player, 1.1);
    // After removal, playing on to 1.1 s adds nothing, so the count stays at 5.
    EXPECT_EQ(times.size(), 5u);
}

TEST_F(MoviePlayerTest, TheModuleHandsOutEveryFrameInTurnAndGoesOnAfterAJump)
{
    auto sequence = MovieModule::openFrameSequence(m_path);
    ASSERT_TRUE(sequence.ok()) << sequence.error().toStdString();
    MovieFrameSequence& movie = *sequence.value();
    // The frame count comes from the reported duration: 1.1 s × 10 fps = 11. lround keeps a
    // duration such as 1.0999 from losing a frame.
    const long count = std::lround(movie.duration() * m_spec.fps);
    ASSERT_GE(count, 11);
    for (long i = 0; i < count; ++i) {
        auto frame = movie.nextFrame();
        ASSERT_TRUE(frame.ok()) << frame.error().toStdString();
        ASSERT_TRUE(frame.value()) << "frame " << i;
        // Frame i starts at i/10 s and has the colour the spec gives at that time.
        EXPECT_NEAR(frame.value()->time, i / 10.0, 1e-9);
        EXPECT_EQ(frame.value()->image.pixelColor(1, 1), m_spec.colourAt(i / 10.0));
    }
    // After the last frame, nextFrame succeeds with an empty value rather than an error.
    auto end = movie.nextFrame();
    ASSERT_TRUE(end.ok());
    EXPECT_FALSE(end.value()) << "nothing after the last frame";

    // With zero tolerance, the returned frame is stamped 0.45 and shows the green frame that
    // starts at 0.4 s. A seek made after the end must still work.
    auto jumped = movie.seek(0.45, 0, 0);
    ASSERT_TRUE(jumped.ok()) << jumped.error().toStdString();
    EXPECT_NEAR(jumped.value().time, 0.45, 1e-9);
    EXPECT_EQ(jumped.value().image.pixelColor(1, 1), QColor(Qt::green));
    auto after = movie.nextFrame();
    ASSERT_TRUE(after.ok() && after.value());
    // Decoding continues from the jump with the next frame, at 0.5 s.
    EXPECT_NEAR(after.value()->time, 0.5, 1e-9);
}

TEST_F(MoviePlayerTest, AFileThatIsNoMovieIsRefusedWithAReason)
{
    const QString path = m_dir.filePath(QStringLiteral("note.mov"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a movie at all");
    file.close();
    auto player = MoviePlayer::open(path);
    ASSERT_FALSE(player.ok());
    // Only this part of the message is checked, so text around it may vary.
    EXPECT_TRUE(player.error().contains(QStringLiteral("is not a movie that can be read")))
        << player.error().toStdString();
}
