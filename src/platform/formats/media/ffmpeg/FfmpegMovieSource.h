// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/MovieSource.h"

#include <cstdint>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace scrivlet {

// A movie read through FFmpeg: the whole of the movie module. It decodes the first video track
// on the calling thread, keeping the bounds MovieSource states.
//
// `current` is the frame last handed out; `pending` a frame already taken from the decoder that
// lies beyond the last requested time, kept so that a later request can go on decoding forward
// without losing it.
class FfmpegMovieSource final : public MovieSource {
public:
    static MediaResult<std::unique_ptr<MovieSource>> open(const QString& path);
    static MediaResult<std::unique_ptr<FfmpegMovieSource>> openFfmpeg(const QString& path);
    ~FfmpegMovieSource() override;

    double duration() const override;
    int trackCount() const override;
    std::optional<MovieTrack> firstTrack() const override;
    std::optional<MovieTrack> firstVideoTrack() const override;
    MediaResult<QImage> frameAt(double seconds) override;

private:
    // Plays the movie through this source's decoder and the frames it keeps.
    friend class FfmpegFrameSequence;

    struct FormatDeleter {
        void operator()(AVFormatContext* c) const;
    };
    struct CodecDeleter {
        void operator()(AVCodecContext* c) const;
    };
    struct FrameDeleter {
        void operator()(AVFrame* f) const;
    };
    struct PacketDeleter {
        void operator()(AVPacket* p) const;
    };
    struct ScaleDeleter {
        void operator()(SwsContext* s) const;
    };
    enum class Next { Frame, End };

    FfmpegMovieSource();
    AVStream* video() const;
    MediaStatus openDecoder();
    MediaStatus seek(int64_t target);
    MediaStatus decodeUntil(int64_t target);
    MediaResult<Next> nextFrame(int& packetsLeft);
    int64_t timeOf(const AVFrame* frame) const;
    MediaResult<QImage> convert(const AVFrame* frame);

    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    std::unique_ptr<AVCodecContext, CodecDeleter> decoder;
    std::unique_ptr<AVPacket, PacketDeleter> packet;
    std::unique_ptr<AVFrame, FrameDeleter> decoded;
    std::unique_ptr<AVFrame, FrameDeleter> current;
    std::unique_ptr<AVFrame, FrameDeleter> pending;
    std::unique_ptr<SwsContext, ScaleDeleter> scaler;
    int videoIndex = -1;
    int64_t start = 0;
    bool hasCurrent = false;
    int64_t currentTime = 0;
    QImage currentImage;
    bool hasPending = false;
    int64_t pendingTime = 0;
    bool draining = false;
    bool ended = false;
};

} // namespace scrivlet
