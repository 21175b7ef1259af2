// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/ffmpeg/FfmpegFrameSequence.h"

#include "platform/formats/media/PlaybackSeek.h"
#include "platform/formats/media/ffmpeg/FfmpegMovieSource.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>

namespace scrivlet {

FfmpegFrameSequence::FfmpegFrameSequence(std::unique_ptr<FfmpegMovieSource> source)
    : m_source(std::move(source))
{
}

FfmpegFrameSequence::~FfmpegFrameSequence() = default;

MediaResult<std::unique_ptr<MovieFrameSequence>> FfmpegFrameSequence::open(const QString& path)
{
    using Result = MediaResult<std::unique_ptr<MovieFrameSequence>>;
    auto source = FfmpegMovieSource::openFfmpeg(path);
    if (!source)
        return source.forward<std::unique_ptr<MovieFrameSequence>>();
    if (!source.value()->firstVideoTrack())
        return Result::failure(QStringLiteral("The movie %1 has no video track.").arg(path));
    return Result::success(
        std::unique_ptr<MovieFrameSequence>(new FfmpegFrameSequence(std::move(source.value()))));
}

double FfmpegFrameSequence::duration() const
{
    return m_source->duration();
}

double FfmpegFrameSequence::secondsOf(int64_t streamTime) const
{
    return double(streamTime - m_source->start) * av_q2d(m_source->video()->time_base);
}

MovieFrame FfmpegFrameSequence::currentFrame() const
{
    return {m_source->currentImage, secondsOf(m_source->currentTime)};
}

MediaResult<MovieFrame> FfmpegFrameSequence::seek(double seconds, double toleranceBefore,
                                                  double toleranceAfter)
{
    using Result = MediaResult<MovieFrame>;
    // frameAt decodes to the window's start, keeping the frame after it as pending; it goes on
    // from the frame on screen instead of searching the file when the window lies just ahead.
    // It rounds to the nearest tick of the stream, which could pick a frame starting after the
    // window's start, even after a window of no width, so the start is put on the tick at or
    // before it first.
    const double tick = av_q2d(m_source->video()->time_base);
    const double earliest = std::max(seconds - toleranceBefore, 0.0);
    auto shown = m_source->frameAt(std::floor(earliest / tick + 1e-6) * tick);
    if (!shown)
        return Result::failure(shown.error());
    std::optional<double> next;
    if (m_source->hasPending)
        next = secondsOf(m_source->pendingTime);
    const PlaybackSeek choice =
        PlaybackSeek::choose(seconds, toleranceBefore, toleranceAfter,
                             secondsOf(m_source->currentTime), next, duration());
    if (choice.takeNext) {
        if (auto decoded = m_source->decodeUntil(m_source->pendingTime); !decoded) {
            m_source->hasCurrent = false;
            return Result::failure(decoded.error());
        }
    }
    MovieFrame frame = currentFrame();
    frame.time = choice.time;
    return Result::success(frame);
}

MediaResult<std::optional<MovieFrame>> FfmpegFrameSequence::nextFrame()
{
    using Result = MediaResult<std::optional<MovieFrame>>;
    if (!m_source->hasCurrent) {
        auto first = seek(0, 0, 0);
        if (!first)
            return Result::failure(first.error());
        return Result::success(first.value());
    }
    // The frame after is decoded ahead, except after a jump that stopped at the very first
    // frame (nothing was read beyond it yet).
    if (!m_source->hasPending && !m_source->ended) {
        if (auto decoded = m_source->decodeUntil(m_source->currentTime); !decoded) {
            m_source->hasCurrent = false;
            return Result::failure(decoded.error());
        }
    }
    if (!m_source->hasPending)
        return Result::success(std::nullopt);
    if (auto decoded = m_source->decodeUntil(m_source->pendingTime); !decoded) {
        m_source->hasCurrent = false;
        return Result::failure(decoded.error());
    }
    return Result::success(currentFrame());
}

} // namespace scrivlet
