// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/video/PlayPauseButton.h"
#include "editor/video/PlaybackProgress.h"
#include "editor/video/VideoControlTrackView.h"
#include "editor/video/VideoControlsView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

using namespace scrivlet;

namespace {

// A player that only records what the bar asks of it and lets the test play its part: time
// updates and rate changes from elsewhere (Space, the loop).
class RecordingPlayer final : public CanvasVideoPlayer {
public:
    // One call to seek as the bar made it: the target in seconds and the two extra values passed
    // alongside it, which every seek below expects to be 0.1.
    struct Seek {
        double seconds, before, after;
    };

    // Goes through play() and pause() so that a toggle reaches every rate observer, just like a
    // rate change from elsewhere.
    void togglePlayback() override { isPlaying() ? pause() : play(); }
    // Any rate other than zero counts as playing.
    bool isPlaying() const override { return m_rate != 0; }
    void play() override { setRate(1); }
    void pause() override { setRate(0); }
    double rate() const override { return m_rate; }
    double duration() const override { return m_duration; }
    double currentTime() const override { return m_time; }
    // Records the call and jumps the clock, but tells no time observer; the playhead moves only
    // through the bar's own handling or through timePasses.
    void seek(double seconds, double before, double after) override
    {
        seeks.push_back({seconds, before, after});
        m_time = seconds;
    }
    // Calls the new observer at once with the current rate, so a freshly built bar shows the right
    // glyph before any change. Ids come from one counter shared with the time observers, so an id
    // names exactly one entry in one of the two maps.
    ObserverId addRateObserver(std::function<void(double)> observer) override
    {
        observer(m_rate);
        m_rateObservers[m_next] = std::move(observer);
        return m_next++;
    }
    // Records the requested interval but, unlike the rate observer, makes no first call; time
    // reaches the bar only when timePasses runs.
    ObserverId addPeriodicTimeObserver(std::chrono::milliseconds interval,
                                       std::function<void(double)> observer) override
    {
        intervals.push_back(interval);
        m_timeObservers[m_next] = std::move(observer);
        return m_next++;
    }
    // Erases from both maps because the caller does not say which kind the id is; an id not
    // present in either map is simply ignored by std::map::erase.
    void removeObserver(ObserverId id) override
    {
        m_rateObservers.erase(id);
        m_timeObservers.erase(id);
    }

    // Plays the part of a rate change made elsewhere (Space on the canvas, the loop); every rate
    // observer hears it in id order.
    void setRate(double rate)
    {
        m_rate = rate;
        for (auto& [id, observer] : m_rateObservers)
            observer(rate);
    }
    void setDuration(double duration) { m_duration = duration; }
    // Plays the part of the player's periodic tick: sets the time and then tells every time
    // observer.
    void timePasses(double seconds)
    {
        m_time = seconds;
        for (auto& [id, observer] : m_timeObservers)
            observer(seconds);
    }
    // One bar holds two subscriptions, one for the rate and one for the time, so one bar gives 2
    // and two bars give 4.
    size_t observerCount() const { return m_rateObservers.size() + m_timeObservers.size(); }

    // Every seek in call order; tests clear it between rounds.
    std::vector<Seek> seeks;
    std::vector<std::chrono::milliseconds> intervals;

private:
    double m_rate = 0;
    // A ten-second movie, so a fraction of the line maps to seconds by multiplying by 10; for
    // example 53 of 265 pixels is 0.2, which gives 2 s.
    double m_duration = 10;
    double m_time = 0;
    ObserverId m_next = 1;
    std::map<ObserverId, std::function<void(double)>> m_rateObservers;
    std::map<ObserverId, std::function<void(double)>> m_timeObservers;
};

class VideoControlsTest : public ::testing::Test {
protected:
    VideoControlsTest()
    {
        // All the geometry expected below is derived from this 400 by 62 size.
        bar.resize(400, 62);
        bar.show();
    }

    VideoControlTrackView& track() { return *bar.controlTrackView(); }
    // A point of the track's line at `x` (track coordinates).
    QPoint onLine(int x) { return QPoint(x, track().height() / 2); }

    // Declared before the bar, so the player is built first and destroyed last; the bar can
    // therefore still remove its observers from a live player when it goes.
    RecordingPlayer player;
    // The bar subscribes to the player as it is constructed.
    VideoControlsView bar{&player};
};

} // namespace

TEST_F(VideoControlsTest, TheBarCentresTheButtonAndStretchesTheTrack)
{
    // The button is 17 by 21 at x 42 with y = 62 − 21 − 21 = 20. The track starts at x 85 with y =
    // 62 − 22 − 19 = 21, and its width 273 leaves the same 42-pixel margin on the right (400 − 85
    // − 42). The line is 8 pixels shorter than the track (273 − 8 = 265), which matches a line
    // that starts 4 pixels in.
    EXPECT_EQ(bar.playPauseButton()->geometry(), QRect(42, 62 - 21 - 21, 17, 21));
    EXPECT_EQ(track().geometry(), QRect(85, 62 - 22 - 19, 273, 19));
    EXPECT_DOUBLE_EQ(track().lineLength(), 265);
    bar.resize(600, 62);
    // Only the width follows the bar: 600 − 85 − 42 = 473.
    EXPECT_EQ(track().geometry(), QRect(85, 21, 473, 19));
    for (QWidget* view : {static_cast<QWidget*>(&bar), static_cast<QWidget*>(&track()),
                          static_cast<QWidget*>(bar.playPauseButton())})
        EXPECT_EQ(view->focusPolicy(), Qt::NoFocus) << "Space stays with the canvas";
}

TEST_F(VideoControlsTest, TheButtonTogglesAndItsGlyphFollowsTheRateWhoeverSetsIt)
{
    PlayPauseButton& button = *bar.playPauseButton();
    EXPECT_FALSE(button.isPlaying());
    // (8, 10) lies inside the 17 by 21 button.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(player.rate(), 1);
    EXPECT_TRUE(button.isPlaying());
    // The rate changes without the button being involved, and the glyph follows through the rate
    // observer.
    player.setRate(0); // Space on the canvas
    EXPECT_FALSE(button.isPlaying());
    // A press that is let go outside the button is no click.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(8, 10));
    // x 40 is past the button's 17-pixel width.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(player.rate(), 0);

    // Both glyphs are white shapes in their own places: the triangle's tip at the right, the
    // pause bars with a gap between them.
    const auto render = [&] {
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        // Black shows where nothing is painted, so any white pixel comes from the glyph.
        image.fill(Qt::black);
        // Only DrawChildren is passed and not DrawWindowBackground, so the widget's background
        // does not cover the black fill.
        button.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    // At rate 0 the button shows the play triangle; the next render, taken after the rate is set
    // to 1, shows the pause bars.
    const QImage triangle = render();
    player.setRate(1);
    const QImage bars = render();
    EXPECT_EQ(triangle.pixelColor(2, 10), QColor(Qt::white));
    EXPECT_EQ(bars.pixelColor(4, 10), QColor(Qt::white));
    EXPECT_EQ(bars.pixelColor(9, 10), QColor(Qt::black)) << "the gap between the bars";
    EXPECT_EQ(bars.pixelColor(14, 10), QColor(Qt::white));
    EXPECT_EQ(triangle.pixelColor(9, 10), QColor(Qt::white));
}

TEST_F(VideoControlsTest, PressingTheTrackSeeksToThePointClampedToTheMovie)
{
    // The bar set up exactly one periodic time observer, at the interval PlaybackProgress asks
    // for.
    EXPECT_EQ(player.intervals,
              std::vector<std::chrono::milliseconds>{PlaybackProgress::kTimeInterval});
    // x 0 is left of the line's start at 4, so the time clamps to 0 s.
    QTest::mouseClick(&track(), Qt::LeftButton, {}, onLine(0));
    // The line ends at 4 + 265 = 269, so x 272 clamps to the full 10 s.
    QTest::mouseClick(&track(), Qt::LeftButton, {}, onLine(272));
    // 53 pixels into the line is 53 / 265 = 0.2 of the movie, which is 2 s.
    QTest::mouseClick(&track(), Qt::LeftButton, {}, onLine(4 + 53));
    // Three clicks with two seeks each make six.
    ASSERT_EQ(player.seeks.size(), 6u) << "a seek at the press and one at the release";
    const double expected[] = {0, 0, 10, 10, 2, 2};
    for (size_t i = 0; i < player.seeks.size(); ++i) {
        EXPECT_DOUBLE_EQ(player.seeks[i].seconds, expected[i]) << i;
        EXPECT_DOUBLE_EQ(player.seeks[i].before, 0.1);
        EXPECT_DOUBLE_EQ(player.seeks[i].after, 0.1);
    }
    // The progress comes from the last seek: 2 s of 10.
    EXPECT_DOUBLE_EQ(track().progress(), 0.2);
}

TEST_F(VideoControlsTest, DraggingPausesAPlayingMovieAndPlaysItAgainOnRelease)
{
    // The same gesture is run once from playing and once from paused; the fixture is shared, so
    // each round resets what it checks.
    for (bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        player.setRate(playing ? 1 : 0);
        player.seeks.clear();
        // x 4 is the start of the line, which gives the first seek, to 0 s.
        QTest::mousePress(&track(), Qt::LeftButton, {}, onLine(4));
        EXPECT_EQ(player.rate(), 0) << "paused while pressed";
        EXPECT_TRUE(track().isMouseDown());
        // Seven seconds would otherwise move the progress to 0.7.
        player.timePasses(7);
        EXPECT_DOUBLE_EQ(track().progress(), 0) << "time updates do not move a held playhead";
        // A drag as the window system sends it: a move with the button held.
        QMouseEvent drag(QEvent::MouseMove, QPointF(onLine(4 + 53 * 2)),
                         track().mapToGlobal(QPointF(onLine(4 + 53 * 2))), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(&track(), &drag);
        // 106 pixels into the line is 106 / 265 = 0.4, and the drag's seek to 4 s is the second
        // one recorded.
        EXPECT_DOUBLE_EQ(track().progress(), 0.4);
        // 159 pixels into the line is 0.6, which makes the third seek, to 6 s.
        QTest::mouseRelease(&track(), Qt::LeftButton, {}, onLine(4 + 53 * 3));
        // The rate that was in place before the press comes back: 1 if it was playing, 0 if it was
        // paused.
        EXPECT_EQ(player.rate(), playing ? 1 : 0);
        ASSERT_EQ(player.seeks.size(), 3u);
        EXPECT_DOUBLE_EQ(player.seeks[1].seconds, 4);
        EXPECT_DOUBLE_EQ(player.seeks[2].seconds, 6);
        // 2.5 s of 10 is 0.25.
        player.timePasses(2.5);
        EXPECT_DOUBLE_EQ(track().progress(), 0.25) << "released, the playhead follows again";
    }
}

TEST_F(VideoControlsTest, WithoutAKnownLengthThePlayheadStaysAtTheStartAndNothingSeeks)
{
    // A zero length and a NaN length both count as unknown.
    for (double unknown : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        player.setDuration(unknown);
        player.seeks.clear();
        // Without a guard, 0.7 divided by a zero or NaN length would give an infinite or NaN
        // progress.
        player.timePasses(0.7);
        EXPECT_EQ(track().progress(), 0);
        QTest::mouseClick(&track(), Qt::LeftButton, {}, onLine(100));
        EXPECT_TRUE(player.seeks.empty());
        // The playhead is drawn at the line's start, not at a position that is not a number.
        QImage image(track().size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        // The time update comes after the fill and before the render, so the playhead is drawn
        // after a fresh update with an unknown length.
        player.timePasses(0.7);
        track().render(&image);
        // x 4 is the line's start and y 9 is the middle of the 19-pixel-high track.
        EXPECT_EQ(image.pixelColor(4, 9), QColor(Qt::white));
    }
}

TEST_F(VideoControlsTest, TheBarLetsGoOfThePlayerWhenItGoes)
{
    {
        VideoControlsView other(&player);
        // The second bar adds its own rate and time observers to the fixture bar's two.
        EXPECT_EQ(player.observerCount(), 4u);
    }
    // The second bar's destructor removed exactly its own two observers.
    EXPECT_EQ(player.observerCount(), 2u);
}
