// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

namespace scrivlet {

// Where a jump with tolerances stops. A player asked for time t may stop anywhere in
// [t - before, t + after]; it stops at the first frame that starts in that window, so it decodes
// as little as it can, and the picture it shows is the one shown at the time it reports. When no
// frame starts in the window, the frame already on screen at t is the right picture and the time
// reached is t itself (kept within the movie when its length is known).
//
// Plain arithmetic, shared by the movie module (which decodes) and the tests.
struct PlaybackSeek {
    // Which of the two candidate frames to show, and the time reached.
    bool takeNext = false;
    double time = 0;

    // `shown` is the start of the frame on screen at t - before (the first frame when that lies
    // before it), `next` the start of the frame after it (none at the end of the movie).
    static PlaybackSeek choose(double target, double before, double after, double shown,
                               std::optional<double> next, double duration)
    {
        const double earliest = target - before;
        const double latest = target + after;
        if (shown >= earliest)
            return {false, shown};
        if (next && *next <= latest)
            return {true, *next};
        double time = std::max(target, 0.0);
        if (std::isfinite(duration) && duration > 0)
            time = std::min(time, duration);
        return {false, std::max(time, shown)};
    }
};

} // namespace scrivlet
