// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/ffmpeg/FfmpegMovieSource.h"

#include "platform/formats/media/ffmpeg/FfmpegFrameSequence.h"

#include "platform/formats/media/ffmpeg/FfmpegScreenCapture.h"
#include "platform/formats/media/ffmpeg/PipeWireScreenCapture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace scrivlet {

namespace {

// Turns a negative FFmpeg return code into the library's own message, which the failure texts
// below quote after their colon.
QString describeError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Only video streams get a natural size, and negative header sizes become 0, so an unknown size
// reads as an empty QSize rather than a negative one.
MovieTrack trackOf(const AVStream* stream)
{
    MovieTrack track;
    track.index = stream->index;
    track.isVideo = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    if (track.isVideo)
        track.naturalSize =
            QSize(std::max(0, stream->codecpar->width), std::max(0, stream->codecpar->height));
    return track;
}

// A moment of the movie in the stream's time base, rounded to the nearest tick (so 0.3 s is
// three tenths even though 0.3 / 0.1 is a hair below 3), and kept far from the ends of the
// integer range so that later comparisons and sums cannot overflow.
int64_t toStreamTime(double seconds, const AVStream* stream, int64_t start)
{
    const double units = std::round(seconds / av_q2d(stream->time_base));
    constexpr double limit = double(std::numeric_limits<int64_t>::max()) / 4;
    // Negative seconds clamp to zero units, so a request before the movie lands on the stream's
    // start time and thus its first frame.
    return start + int64_t(std::clamp(units, 0.0, limit));
}

} // namespace

// Each deleter passes its pointer to the matching FFmpeg free call; unique_ptr calls them only for
// non-null pointers, so a failed allocation needs no special case.
void FfmpegMovieSource::FormatDeleter::operator()(AVFormatContext* c) const
{
    avformat_close_input(&c);
}
void FfmpegMovieSource::CodecDeleter::operator()(AVCodecContext* c) const
{
    avcodec_free_context(&c);
}
void FfmpegMovieSource::FrameDeleter::operator()(AVFrame* f) const
{
    av_frame_free(&f);
}
void FfmpegMovieSource::PacketDeleter::operator()(AVPacket* p) const
{
    av_packet_free(&p);
}
void FfmpegMovieSource::ScaleDeleter::operator()(SwsContext* s) const
{
    sws_freeContext(s);
}

// Allocation failures leave these pointers null; openDecoder reports them, since it is the first
// step that needs them.
FfmpegMovieSource::FfmpegMovieSource()
    : packet(av_packet_alloc()), decoded(av_frame_alloc()), current(av_frame_alloc()),
      pending(av_frame_alloc())
{
}

FfmpegMovieSource::~FfmpegMovieSource() = default;

// Valid only once videoIndex is 0 or more; every caller checks that first.
AVStream* FfmpegMovieSource::video() const
{
    return format->streams[videoIndex];
}

// The decoder is opened lazily on the first frame request and then kept, so later calls return at
// once.
MediaStatus FfmpegMovieSource::openDecoder()
{
    if (decoder)
        return mediaSuccess();
    if (!packet || !decoded || !current || !pending)
        return MediaStatus::failure(QStringLiteral("Out of memory while opening the movie."));
    const AVCodecParameters* params = video()->codecpar;
    const AVCodec* codec = avcodec_find_decoder(params->codec_id);
    if (!codec)
        return MediaStatus::failure(
            QStringLiteral("The movie's video format (%1) cannot be decoded.")
                .arg(QString::fromUtf8(avcodec_get_name(params->codec_id))));
    std::unique_ptr<AVCodecContext, CodecDeleter> context(avcodec_alloc_context3(codec));
    if (!context)
        return MediaStatus::failure(QStringLiteral("Out of memory while opening the movie."));
    int rc = avcodec_parameters_to_context(context.get(), params);
    if (rc >= 0) {
        // The decoder itself refuses frames beyond our limit, so a lying stream header cannot
        // make it allocate huge pictures before we look at them.
        context->max_pixels = MovieSource::kMaxPixels;
        // One decoding thread, so frames come out on the calling thread with no extra delay
        // between sending a packet and receiving its picture.
        context->thread_count = 1;
        rc = avcodec_open2(context.get(), codec, nullptr);
    }
    // rc covers both the parameter copy and the open, whichever failed first.
    if (rc < 0)
        return MediaStatus::failure(
            QStringLiteral("The movie's video cannot be decoded: %1.").arg(describeError(rc)));
    // Only a fully opened context is kept; after a failure decoder stays null and the next request
    // tries again.
    decoder = std::move(context);
    return mediaSuccess();
}

// After a jump neither the kept frames nor the end flags describe the decoder's position, so all
// are cleared and decodeUntil rebuilds them from the new keyframe.
MediaStatus FfmpegMovieSource::seek(int64_t target)
{
    hasCurrent = false;
    currentImage = QImage();
    hasPending = false;
    av_frame_unref(pending.get());
    draining = false;
    ended = false;
    // Backward: the nearest keyframe at or before the target, from which decoding forward gives
    // the right picture. A target before the first keyframe falls back to the very start.
    int rc = av_seek_frame(format.get(), videoIndex, target, AVSEEK_FLAG_BACKWARD);
    if (rc < 0)
        rc = av_seek_frame(format.get(), videoIndex, start, 0);
    if (rc < 0)
        return MediaStatus::failure(
            QStringLiteral("The movie cannot be searched: %1.").arg(describeError(rc)));
    // Frames the decoder still buffers from before the jump would otherwise come out first with
    // old times.
    avcodec_flush_buffers(decoder.get());
    return mediaSuccess();
}

// Chooses the frame's time from the best estimate the decoder offers, falling back to its
// presentation stamp.
int64_t FfmpegMovieSource::timeOf(const AVFrame* frame) const
{
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        return frame->best_effort_timestamp;
    if (frame->pts != AV_NOPTS_VALUE)
        return frame->pts;
    // A frame without any time follows the one before it.
    return hasCurrent ? currentTime : start;
}

// Asks the decoder for a frame and feeds it packets only when it answers EAGAIN; packetsLeft is
// shared by one decodeUntil call, so the whole search is bounded, and every packet read counts,
// video or not.
MediaResult<FfmpegMovieSource::Next> FfmpegMovieSource::nextFrame(int& packetsLeft)
{
    for (;;) {
        const int received = avcodec_receive_frame(decoder.get(), decoded.get());
        if (received == 0)
            return MediaResult<Next>::success(Next::Frame);
        if (received == AVERROR_EOF) {
            ended = true;
            return MediaResult<Next>::success(Next::End);
        }
        if (received != AVERROR(EAGAIN))
            return MediaResult<Next>::failure(QStringLiteral("A frame of the movie is damaged: %1.")
                                                  .arg(describeError(received)));
        // Once the null packet was sent, EAGAIN means nothing more will come out.
        if (draining) {
            ended = true;
            return MediaResult<Next>::success(Next::End);
        }
        if (--packetsLeft < 0)
            return MediaResult<Next>::failure(
                QStringLiteral("The movie needs too much decoding to reach the requested frame."));
        const int read = av_read_frame(format.get(), packet.get());
        if (read < 0) {
            // End of file (or a broken tail): let the decoder hand out what it still holds.
            draining = true;
            // A null packet puts the decoder in drain mode: later receives hand out its buffered
            // frames, then AVERROR_EOF.
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        if (packet->stream_index == videoIndex) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            // A damaged packet is skipped, as players do; the next keyframe recovers.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(packet.get());
                return MediaResult<Next>::failure(
                    QStringLiteral("The movie cannot be decoded: %1.").arg(describeError(sent)));
            }
        }
        // The packet is released before the next read whether it was sent or belonged to another
        // stream.
        av_packet_unref(packet.get());
    }
}

// Leaves in current the last frame at or before target and parks the first later one in pending.
// Example: frames at ticks 0, 10, 20 and target 15: 0 and then 10 become current, 20 goes to
// pending and the loop stops, so 10 is shown.
MediaStatus FfmpegMovieSource::decodeUntil(int64_t target)
{
    int packetsLeft = MovieSource::kMaxPacketsPerFrame;
    bool changed = false;
    for (;;) {
        int64_t time = 0;
        // A frame parked by an earlier call is used before anything new is decoded, so going on
        // forward skips no frame.
        if (hasPending) {
            av_frame_move_ref(decoded.get(), pending.get());
            time = pendingTime;
            hasPending = false;
        } else {
            if (ended)
                break;
            auto next = nextFrame(packetsLeft);
            if (!next)
                return MediaStatus::failure(next.error());
            if (next.value() == Next::End)
                break;
            time = timeOf(decoded.get());
        }
        // A later frame is parked only when there is a frame to show; with none, it becomes
        // current itself (see below).
        if (hasCurrent && time > target) {
            av_frame_move_ref(pending.get(), decoded.get());
            pendingTime = time;
            hasPending = true;
            break;
        }
        // av_frame_move_ref needs an empty destination, so the old current frame is released
        // first.
        av_frame_unref(current.get());
        av_frame_move_ref(current.get(), decoded.get());
        currentTime = time;
        hasCurrent = true;
        changed = true;
        if (time > target)
            break; // the first frame comes after the requested time: it is the one shown
    }
    // Reached when the stream ended or drained before any frame came out.
    if (!hasCurrent)
        return MediaStatus::failure(QStringLiteral("The movie has no frame that can be decoded."));
    // A request that lands on the frame already shown reuses its converted image.
    if (changed || currentImage.isNull()) {
        auto image = convert(current.get());
        if (!image)
            return MediaStatus::failure(image.error());
        currentImage = image.value();
    }
    return mediaSuccess();
}

// Converts a decoded frame to an ARGB32 image of the same size, checking the frame's own size
// since it can differ from the header's.
MediaResult<QImage> FfmpegMovieSource::convert(const AVFrame* frame)
{
    const QSize size(frame->width, frame->height);
    if (!MovieSource::isDecodableSize(size))
        return MediaResult<QImage>::failure(
            QStringLiteral("A frame of the movie has an unusable size (%1 × %2 pixels).")
                .arg(size.width())
                .arg(size.height()));
    // The old context is released into the call because sws_getCachedContext either returns it
    // unchanged or frees it and returns a new one; resetting without release would free it twice.
    scaler.reset(sws_getCachedContext(scaler.release(), size.width(), size.height(),
                                      AVPixelFormat(frame->format), size.width(), size.height(),
                                      AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        return MediaResult<QImage>::failure(
            QStringLiteral("The movie's pixel format cannot be converted."));
    // AV_PIX_FMT_RGB32 is a native-endian 0xAARRGGBB word, the layout of QImage's ARGB32.
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return MediaResult<QImage>::failure(QStringLiteral("Out of memory for a movie frame."));
    // One packed plane; the image's own row stride covers any padding QImage adds.
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    // sws_scale returns the height of the slice it wrote, so a shorter result means a partly
    // converted picture.
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, size.height(), planes, strides) !=
        size.height())
        return MediaResult<QImage>::failure(
            QStringLiteral("A frame of the movie could not be converted."));
    return MediaResult<QImage>::success(image);
}

// The same source as openFfmpeg, handed out as the generic MovieSource.
MediaResult<std::unique_ptr<MovieSource>> FfmpegMovieSource::open(const QString& path)
{
    auto source = openFfmpeg(path);
    if (!source)
        return source.forward<std::unique_ptr<MovieSource>>();
    return MediaResult<std::unique_ptr<MovieSource>>::success(std::move(source.value()));
}

// The source exists before the format context so that, once it is stored, any later failure frees
// it through FormatDeleter. A failed avformat_open_input frees its context itself and leaves raw
// null.
MediaResult<std::unique_ptr<FfmpegMovieSource>> FfmpegMovieSource::openFfmpeg(const QString& path)
{
    using Result = MediaResult<std::unique_ptr<FfmpegMovieSource>>;
    std::unique_ptr<FfmpegMovieSource> source(new FfmpegMovieSource());
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (rc < 0)
        return Result::failure(QStringLiteral("The file %1 is not a movie that can be read: %2.")
                                   .arg(path, describeError(rc)));
    source->format.reset(raw);
    rc = avformat_find_stream_info(raw, nullptr);
    if (rc < 0)
        return Result::failure(
            QStringLiteral("The movie %1 is damaged: %2.").arg(path, describeError(rc)));

    // The first video stream is used; a file with none still opens, and frameAt then reports the
    // missing track.
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            source->videoIndex = int(i);
            break;
        }
    }
    if (source->videoIndex >= 0) {
        const AVStream* video = source->video();
        const MovieTrack track = trackOf(video);
        // A size the header leaves empty passes here; convert checks each frame's real size.
        if (!track.naturalSize.isEmpty() && !isDecodableSize(track.naturalSize))
            return Result::failure(
                QStringLiteral("The movie's frames are too large (%1 × %2 pixels).")
                    .arg(track.naturalSize.width())
                    .arg(track.naturalSize.height()));
        // The time base is divided by in toStreamTime and frameAt, so it must be positive.
        if (video->time_base.num <= 0 || video->time_base.den <= 0)
            return Result::failure(
                QStringLiteral("The movie %1 has no usable time scale.").arg(path));
        constexpr int64_t kFar = std::numeric_limits<int64_t>::max() / 4;
        const int64_t start = video->start_time;
        // An unknown or extreme start becomes 0, keeping start plus a clamped offset within the
        // integer range.
        source->start = start == AV_NOPTS_VALUE || start < -kFar || start > kFar ? 0 : start;
    }
    return Result::success(std::move(source));
}

// Prefers the container's duration, counted in AV_TIME_BASE units, then the video stream's in its
// own time base, and reports 0 when neither is known.
double FfmpegMovieSource::duration() const
{
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        return double(format->duration) / AV_TIME_BASE;
    if (videoIndex >= 0) {
        const AVStream* stream = video();
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            return double(stream->duration) * av_q2d(stream->time_base);
    }
    return 0;
}

// Counts every stream, audio and others included.
int FfmpegMovieSource::trackCount() const
{
    return int(format->nb_streams);
}

// Stream 0 of any kind, not necessarily video.
std::optional<MovieTrack> FfmpegMovieSource::firstTrack() const
{
    if (format->nb_streams == 0)
        return std::nullopt;
    return trackOf(format->streams[0]);
}

std::optional<MovieTrack> FfmpegMovieSource::firstVideoTrack() const
{
    if (videoIndex < 0)
        return std::nullopt;
    return trackOf(video());
}

// Returns the picture shown at `seconds`: goes on decoding from the frame on screen when the
// target is a little ahead, and otherwise jumps to the keyframe before it first.
MediaResult<QImage> FfmpegMovieSource::frameAt(double seconds)
{
    using Result = MediaResult<QImage>;
    if (videoIndex < 0)
        return Result::failure(QStringLiteral("The movie has no video track."));
    if (auto opened = openDecoder(); !opened)
        return Result::failure(opened.error());

    const int64_t target = toStreamTime(seconds, video(), start);
    // Going on from the frame shown last is right whenever the target lies after it; it beats
    // seeking as long as the keyframe before the target is unlikely to be much closer.
    const int64_t window = int64_t(2.0 / av_q2d(video()->time_base));
    const bool forward = hasCurrent && target >= currentTime && currentTime >= target - window;
    if (!forward) {
        if (auto sought = seek(target); !sought)
            return Result::failure(sought.error());
    }
    if (auto decoded = decodeUntil(target); !decoded) {
        // Whatever state the decoder is in now, the next request starts afresh.
        hasCurrent = false;
        return Result::failure(decoded.error());
    }
    return Result::success(currentImage);
}

} // namespace scrivlet

// The module's one exported symbol, looked up by MovieModule.
extern "C" Q_DECL_EXPORT const scrivlet::MovieModuleEntry* scrivlet_movie_module()
{
    // Built once, on the first call, and returned by address, so every caller sees the same table
    // of this module's open functions and its version.
    static const scrivlet::MovieModuleEntry entry{
        .version = scrivlet::MovieModuleEntry::kVersion,
        .open = &scrivlet::FfmpegMovieSource::open,
        .openFrameSequence = &scrivlet::FfmpegFrameSequence::open,
        .openScreenCapture = &scrivlet::FfmpegScreenCapture::open,
        .openScreenCastCapture = &scrivlet::PipeWireScreenCapture::open};
    return &entry;
}
