// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/PlaybackSeek.h"

#include <gtest/gtest.h>

#include <limits>

using namespace scrivlet;

namespace {

// One row of the table: the seek target with its tolerance before and after, the time of the frame
// on screen, the start of the following frame if there is one, the movie's duration, then the
// expected takeNext flag and stop time, in the order the positional rows fill them.
struct SeekCase {
    const char* name = "";
    double target = 0, before = 0, after = 0;
    double shown = 0;
    std::optional<double> next;
    double duration = 0;
    bool takeNext = false;
    double time = 0;
};

} // namespace

// Frames every tenth of a second unless a case says otherwise.
TEST(PlaybackSeekTest, StopsAtTheFirstFrameInTheWindowOrElseAtTheTargetItself)
{
    // A duration of zero is how a case says the length is unknown; with no next frame the target
    // comes back instead of the movie's end.
    constexpr double kUnknown = 0;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // In "the frame at the window's start" the window 0.55 to 0.75 holds both the shown frame at
    // 0.6 and the next at 0.7, and the shown one wins; in "tolerance after only, too short" the
    // window 0.31 to 0.36 misses the frame at 0.4, so the target 0.31 stays.
    const SeekCase cases[] = {
        {"exact, on a frame", 0.6, 0, 0, 0.6, 0.7, 1.2, false, 0.6},
        {"exact, between frames: the frame on screen, the time asked", 0.65, 0, 0, 0.6, 0.7, 1.2,
         false, 0.65},
        {"the frame at the window's start", 0.65, 0.1, 0.1, 0.6, 0.7, 1.2, false, 0.6},
        {"the next frame when it starts within the window", 0.25, 0.1, 0.1, 0.1, 0.2, 1.2, true,
         0.2},
        {"no frame starts in the window: the target", 2.5, 0.1, 0.1, 1.0, 3.0, 4, false, 2.5},
        {"past the last frame: the end of the movie", 5, 0.1, 0.1, 1.1, std::nullopt, 1.2, false,
         1.2},
        {"past the last frame, length unknown: the target", 5, 0.1, 0.1, 1.1, std::nullopt,
         kUnknown, false, 5},
        {"length not a number counts as unknown", 5, 0.1, 0.1, 1.1, std::nullopt, kNaN, false, 5},
        {"before the start", -1, 0, 0, 0, 0.1, 1.2, false, 0},
        {"a first frame after the start is shown from its own time", 0, 0, 0, 0.04, 0.14, 1.2,
         false, 0.04},
        {"tolerance after only: the frame that starts in it", 0.31, 0, 0.1, 0.3, 0.4, 1.2, true,
         0.4},
        {"tolerance after only, too short to reach a frame", 0.31, 0, 0.05, 0.3, 0.4, 1.2, false,
         0.31},
    };
    for (const SeekCase& c : cases) {
        // Failures name the case, since every row runs inside this one test.
        SCOPED_TRACE(c.name);
        const PlaybackSeek seek =
            PlaybackSeek::choose(c.target, c.before, c.after, c.shown, c.next, c.duration);
        EXPECT_EQ(seek.takeNext, c.takeNext);
        EXPECT_DOUBLE_EQ(seek.time, c.time);
    }
}
