// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/video/PlaybackProgress.h"

#include <algorithm>
#include <cmath>

namespace scrivlet {

bool PlaybackProgress::isKnownDuration(double duration)
{
    // NaN, infinities, 0 and negative lengths are all unknown.
    return std::isfinite(duration) && duration > 0;
}

double PlaybackProgress::forTime(double seconds, double duration)
{
    if (!isKnownDuration(duration) || !std::isfinite(seconds))
        return 0;
    return seconds / duration;
}

double PlaybackProgress::forXPosition(double x, double lineLength)
{
    // !(lineLength > 0) also rejects NaN, which fails every comparison.
    if (!(lineLength > 0) || !std::isfinite(lineLength) || !std::isfinite(x))
        return 0;
    // Example: lineLength 100 and x 54 give (54 - 4) / 100 = 0.5; x 2 gives -0.02, clamped to 0.
    return std::clamp((x - kInset) / lineLength, 0.0, 1.0);
}

std::optional<double> PlaybackProgress::seekTime(double progress, double duration)
{
    if (!isKnownDuration(duration) || !std::isfinite(progress))
        return std::nullopt;
    // Example: progress 0.3333 of a 10 s movie gives 333.3, rounded to 333, so 3.33 s.
    return std::round(progress * duration * 100) / 100;
}

double PlaybackProgress::playheadX(double progress, double lineLength)
{
    const double x = lineLength * progress + kInset;
    // A NaN or infinite product puts the playhead at the line's start.
    return std::isfinite(x) ? std::round(x) : kInset;
}

} // namespace scrivlet
