// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/MovieFrameSequence.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace scrivlet {

class FfmpegMovieSource;

// A movie played from front to back through FFmpeg. It drives the decoder of an
// FfmpegMovieSource of its own, which already keeps the frame on screen and the one after it:
// going on is handing out the frame after, and a jump decodes to its window's start and then
// decides between those two (PlaybackSeek).
class FfmpegFrameSequence final : public MovieFrameSequence {
public:
    static MediaResult<std::unique_ptr<MovieFrameSequence>> open(const QString& path);
    ~FfmpegFrameSequence() override;

    double duration() const override;
    MediaResult<MovieFrame> seek(double seconds, double toleranceBefore,
                                 double toleranceAfter) override;
    MediaResult<std::optional<MovieFrame>> nextFrame() override;

private:
    explicit FfmpegFrameSequence(std::unique_ptr<FfmpegMovieSource> source);
    double secondsOf(int64_t streamTime) const;
    MovieFrame currentFrame() const;

    std::unique_ptr<FfmpegMovieSource> m_source;
};

} // namespace scrivlet
