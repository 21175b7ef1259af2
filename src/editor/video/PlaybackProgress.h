// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>

namespace scrivlet {

// The arithmetic of the playback track: the playhead's place as a fraction of the movie, the
// fraction under the pointer, and the time a fraction seeks to. The track's line runs from
// kInset to kInset + lineLength inside the track view.
//
// Before a movie's length is known (or when the file says nothing, or 0) there is nothing to
// divide by: the playhead stays at the start and the track does not seek, instead of drawing and
// seeking at a time that is not a number.
class PlaybackProgress {
public:
    static constexpr double kInset = 4;
    // Seeks stop anywhere within this many seconds of the time under the pointer.
    static constexpr double kSeekTolerance = 0.1;
    // How often the playhead follows a playing movie.
    static constexpr std::chrono::milliseconds kTimeInterval{100};

    // Whether `duration` is a length one can divide by.
    static bool isKnownDuration(double duration);
    // `seconds` / `duration`, not clamped (a time just past the end at the loop point lies past
    // the line's end for a moment); 0 while the duration is unknown.
    static double forTime(double seconds, double duration);
    // The fraction under the pointer at `x`, clamped to 0 … 1; 0 on a line of no length.
    static double forXPosition(double x, double lineLength);
    // The time to seek to, in hundredths of a second; nullopt while the duration is unknown.
    static std::optional<double> seekTime(double progress, double duration);
    // The playhead's x, rounded halves away from zero.
    static double playheadX(double progress, double lineLength);
};

} // namespace scrivlet
