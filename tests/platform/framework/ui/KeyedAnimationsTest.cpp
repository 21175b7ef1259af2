// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/ui/KeyedAnimations.h"
#include "platform/base/concurrency/ManualClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace scrivlet {
namespace {

using std::chrono::milliseconds;

// Collects what the fixture's animations report: each presented opacity value in order, and each
// stop as the animation's name with whether it ran to its end.
struct Recorder {
    std::vector<double> values;
    std::vector<std::pair<QString, bool>> stops;

    // Builds an animation from from to to over ms milliseconds whose stop handler appends name and
    // the finished flag to stops; the handler captures this, so the recorder must outlive the
    // animation.
    BasicAnimation fade(const QString& name, double from, double to, int ms)
    {
        return {from, to, milliseconds(ms),
                [this, name](bool finished) { stops.emplace_back(name, finished); }};
    }
};

class KeyedAnimationsTest : public ::testing::Test {
protected:
    ManualClock clock;
    // Declared before animations, so it is constructed first and destroyed last, which keeps the
    // recorder the stop handlers capture alive for as long as the animations.
    Recorder recorder;
    // Only opacity values are kept, so the scale animation in KeysAreIndependent adds nothing to
    // recorder.values.
    KeyedAnimations animations{nullptr, [this](const QString& key, double value) {
                                   if (key == QLatin1String("opacity"))
                                       recorder.values.push_back(value);
                               }};
};

TEST_F(KeyedAnimationsTest, RunsFromStartToEndAndReportsFinished)
{
    // Fade over 200 ms: at 100 ms progress is 100 / 200 = 0.5, so the value is 1.0 + (0.0 - 1.0) *
    // 0.5 = 0.5.
    animations.add("opacity", recorder.fade("fade", 1.0, 0.0, 200));
    EXPECT_DOUBLE_EQ(*animations.presentationValue("opacity"), 1.0);
    clock.advance(milliseconds(100));
    EXPECT_DOUBLE_EQ(*animations.presentationValue("opacity"), 0.5);
    EXPECT_TRUE(recorder.stops.empty());
    clock.advance(milliseconds(100));
    // Reaching the full duration removes the key and fires the stop handler with finished true,
    // after the end value 0.0 was presented.
    EXPECT_FALSE(animations.has("opacity"));
    EXPECT_EQ(recorder.stops, (std::vector<std::pair<QString, bool>>{{"fade", true}}));
    EXPECT_DOUBLE_EQ(recorder.values.back(), 0.0);
    EXPECT_GT(recorder.values.size(), 5u) << "frames in between";
}

TEST_F(KeyedAnimationsTest, ReplacementAndRemovalReportNotFinished)
{
    animations.add("opacity", recorder.fade("first", 1.0, 0.0, 200));
    clock.advance(milliseconds(50));
    // Adding under a key that is taken stops the old animation at once with finished false, before
    // any further clock time.
    animations.add("opacity", recorder.fade("second", 0.0, 0.0, 200));
    EXPECT_EQ(recorder.stops, (std::vector<std::pair<QString, bool>>{{"first", false}}));
    // The replaced animation's end never fires.
    clock.advance(milliseconds(160));
    // At 210 ms the second animation, started at 50 ms and lasting 200 ms, is still 40 ms short of
    // its end, so only the first stop is recorded.
    EXPECT_EQ(recorder.stops.size(), 1u);
    animations.remove("opacity");
    EXPECT_EQ(recorder.stops.back(), (std::pair<QString, bool>{"second", false}));
    // A removed animation is gone for good: later clock time fires no second stop for it.
    clock.advance(milliseconds(500));
    EXPECT_EQ(recorder.stops.size(), 2u);
    animations.remove("opacity");
    EXPECT_EQ(recorder.stops.size(), 2u) << "removing nothing reports nothing";
}

TEST_F(KeyedAnimationsTest, AStopHandlerMayStartTheNextAnimationUnderTheSameKey)
{
    BasicAnimation first = recorder.fade("first", 0.0, 1.0, 100);
    // Replaces the handler fade built, so this one records the stop itself and then adds the next
    // animation under the very key being stopped.
    first.stopped = [this](bool) {
        recorder.stops.emplace_back("first", true);
        animations.add("opacity", recorder.fade("next", 1.0, 0.0, 100));
    };
    animations.add("opacity", std::move(first));
    clock.advance(milliseconds(100));
    // At 100 ms first has finished, and the key now holds next rather than being empty.
    EXPECT_TRUE(animations.has("opacity"));
    clock.advance(milliseconds(100));
    EXPECT_EQ(recorder.stops.back(), (std::pair<QString, bool>{"next", true}));
}

TEST_F(KeyedAnimationsTest, KeysAreIndependent)
{
    animations.add("opacity", recorder.fade("opacity", 1.0, 0.0, 100));
    animations.add("scale", recorder.fade("scale", 1.0, 2.0, 300));
    clock.advance(milliseconds(100));
    EXPECT_FALSE(animations.has("opacity"));
    // Scale runs 1.0 to 2.0 over 300 ms; at 100 ms progress is 1/3, giving 1.333..., compared with
    // a tolerance because 1/3 is inexact.
    EXPECT_NEAR(*animations.presentationValue("scale"), 1.0 + 1.0 / 3.0, 1e-9);
    animations.removeAll();
    // Opacity already stopped as finished at 100 ms; removeAll stops only the still-running scale,
    // with finished false.
    EXPECT_EQ(recorder.stops,
              (std::vector<std::pair<QString, bool>>{{"opacity", true}, {"scale", false}}));
}

TEST(BasicAnimationTimingTest, EaseOutFollowsTheCubicBezierFromZeroToOne)
{
    // Values of the curve (0, 0, 0.58, 1), sampled densely outside the program.
    const struct {
        double elapsed;
        double progress;
    } cases[] = {{0.0, 0.0}, {0.25, 0.378139}, {0.5, 0.684644}, {0.75, 0.906536},
                 {1.0, 1.0}, {-0.5, 0.0},      {1.5, 1.0}};
    // Times outside 0 to 1 are clamped: -0.5 gives 0 and 1.5 gives 1.
    for (const auto& c : cases) {
        EXPECT_NEAR(BasicAnimation::progress(BasicAnimation::Timing::EaseOut, c.elapsed),
                    c.progress, 1e-5)
            << c.elapsed;
    }
    EXPECT_DOUBLE_EQ(BasicAnimation::progress(BasicAnimation::Timing::Linear, 0.25), 0.25);
}

TEST_F(KeyedAnimationsTest, AnEaseOutAnimationIsAheadOfALinearOneAndEndsOnItsValue)
{
    BasicAnimation grow = recorder.fade("grow", 0.7, 1.0, 150);
    grow.timing = BasicAnimation::Timing::EaseOut;
    animations.add("opacity", std::move(grow));
    clock.advance(milliseconds(75));
    // 75 of 150 ms is elapsed 0.5, which EaseOut maps to 0.684644, so the value is 0.7 + 0.3 *
    // 0.684644 ≈ 0.905393, ahead of the linear 0.85.
    EXPECT_NEAR(*animations.presentationValue("opacity"), 0.7 + 0.3 * 0.684644, 1e-5);
    clock.advance(milliseconds(75));
    // The last presented value is exactly the end value, not an eased approximation of it.
    EXPECT_DOUBLE_EQ(recorder.values.back(), 1.0);
    EXPECT_EQ(recorder.stops.back(), (std::pair<QString, bool>{"grow", true}));
}

} // namespace
} // namespace scrivlet
