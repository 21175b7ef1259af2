// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/MediaResult.h"

#include <QImage>

#include <optional>

namespace scrivlet {

// One picture of a movie and the time it starts being shown, in seconds from the start.
struct MovieFrame {
    QImage image;
    double time = 0;
};

// A movie read from front to back, as a player reads it: one frame after another, and a jump to
// another time now and then. The movie module makes one (MovieModuleEntry::openFrameSequence);
// MoviePlayer drives it on a thread of its own. Unlike MovieSource::frameAt, going on to the next
// frame never searches the file again, so playing costs one decode per frame.
//
// Not shared between threads: one thread at a time calls it.
class MovieFrameSequence {
public:
    MovieFrameSequence() = default;
    virtual ~MovieFrameSequence() = default;
    MovieFrameSequence(const MovieFrameSequence&) = delete;
    MovieFrameSequence& operator=(const MovieFrameSequence&) = delete;

    // Length in seconds; 0 when the file does not say.
    virtual double duration() const = 0;
    // Goes to `seconds` and answers the frame shown there, with the time reached: a time within
    // `toleranceBefore` before and `toleranceAfter` after the one asked (PlaybackSeek says
    // which). Larger tolerances let the jump stop at a frame that is cheaper to reach. The next
    // call of nextFrame answers the frame after it. All three numbers are finite and the
    // tolerances not negative; the caller checks.
    virtual MediaResult<MovieFrame> seek(double seconds, double toleranceBefore,
                                         double toleranceAfter) = 0;
    // The frame after the one answered last; nullopt at the end of the movie.
    virtual MediaResult<std::optional<MovieFrame>> nextFrame() = 0;
};

} // namespace scrivlet
