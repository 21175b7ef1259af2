// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/video/PlaybackProgress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace scrivlet;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

TEST(PlaybackProgressTest, TheProgressIsTheTimeOverTheLengthAndZeroWhileTheLengthIsUnknown)
{
    const struct {
        const char* name;
        double seconds, duration, progress;
    } cases[] = {
        {"start", 0, 1.2, 0},
        {"middle", 0.6, 1.2, 0.5},
        {"end", 1.2, 1.2, 1},
        // Not clamped: just past the end at the loop point, the playhead lies past the line.
        {"past the end", 1.26, 1.2, 1.05},
        {"zero length", 0.5, 0, 0},
        {"negative length", 0.5, -1, 0},
        {"length not a number", 0.5, kNaN, 0},
        {"infinite length", 0.5, kInfinity, 0},
        {"time not a number", kNaN, 1.2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double progress = PlaybackProgress::forTime(c.seconds, c.duration);
        EXPECT_TRUE(std::isfinite(progress));
        EXPECT_DOUBLE_EQ(progress, c.progress);
    }
}

TEST(PlaybackProgressTest, ATrackSeeksInHundredthsOfASecondAndNotAtAllWhileTheLengthIsUnknown)
{
    EXPECT_EQ(PlaybackProgress::seekTime(0, 1.2), 0.0);
    EXPECT_EQ(PlaybackProgress::seekTime(1, 1.2), 1.2);
    EXPECT_EQ(PlaybackProgress::seekTime(0.5, 10), 5.0);
    // 0.3337 × 10 s = 3.337 s, at a timescale of 100.
    EXPECT_EQ(PlaybackProgress::seekTime(0.3337, 10), 3.34);
    for (double unknown : {0.0, -2.0, kNaN, kInfinity})
        EXPECT_FALSE(PlaybackProgress::seekTime(0.5, unknown)) << unknown;
    EXPECT_FALSE(PlaybackProgress::seekTime(kNaN, 1.2));
}

TEST(PlaybackProgressTest, ThePointerPicksAFractionOfTheLineClampedToItsEnds)
{
    // A 273-point track: its line runs from 4 to 269 (length 265).
    constexpr double kLine = 265;
    EXPECT_DOUBLE_EQ(PlaybackProgress::forXPosition(4, kLine), 0);
    EXPECT_DOUBLE_EQ(PlaybackProgress::forXPosition(0, kLine), 0);
    EXPECT_DOUBLE_EQ(PlaybackProgress::forXPosition(269, kLine), 1);
    EXPECT_DOUBLE_EQ(PlaybackProgress::forXPosition(400, kLine), 1);
    EXPECT_DOUBLE_EQ(PlaybackProgress::forXPosition(4 + 53, kLine), 0.2);
    // A track too narrow for a line has nothing to pick from.
    EXPECT_DOUBLE_EQ(PlaybackProgress::forXPosition(10, 0), 0);
    EXPECT_DOUBLE_EQ(PlaybackProgress::forXPosition(10, -8), 0);

    EXPECT_EQ(PlaybackProgress::playheadX(0, kLine), 4);
    EXPECT_EQ(PlaybackProgress::playheadX(1, kLine), 269);
    // 265 × 0.5 + 4 = 136.5, rounded away from zero.
    EXPECT_EQ(PlaybackProgress::playheadX(0.5, kLine), 137);
}
