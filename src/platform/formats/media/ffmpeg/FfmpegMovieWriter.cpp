// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/ffmpeg/FfmpegMovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <algorithm>

namespace scrivlet {

namespace {

// Looked up both by hasEncoder, before a recording, and by startWriting, when the first frame
// arrives.
constexpr const char* kEncoderName = "libx264";
// Movie times in milliseconds: the captures' clocks count microseconds.
constexpr AVRational kMovieTimeBase{1, 1000};
// Example: a capture 33,400 microseconds after the first frame gets movie time 33 (integer
// division).
constexpr int64_t kMicrosecondsPerMillisecond = 1000;

QString describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

using FrameResult = ScreenCapture::FrameResult;

} // namespace

// Lets the caller refuse a recording before any file is made.
bool FfmpegMovieWriter::hasEncoder()
{
    return avcodec_find_encoder_by_name(kEncoderName) != nullptr;
}

QString FfmpegMovieWriter::missingEncoderMessage()
{
    return QStringLiteral("The screen cannot be recorded: H.264 encoding is not available (FFmpeg "
                          "has no %1 encoder).")
        .arg(QLatin1String(kEncoderName));
}

// The rate is the numerator of the encoder's frame rate, so it is at least 1; allocation failures
// are reported by create.
FfmpegMovieWriter::FfmpegMovieWriter(int framesPerSecond)
    : m_framesPerSecond(std::max(1, framesPerSecond)), m_packet(av_packet_alloc()),
      m_converted(av_frame_alloc())
{
}

// A movie still open gets its encoder flushed, its trailer written and its file closed; the result
// is dropped here.
FfmpegMovieWriter::~FfmpegMovieWriter()
{
    if (!m_finished)
        finish();
    av_packet_free(&m_packet);
    av_frame_free(&m_converted);
}

// Only the file is opened here; the encoder and track wait for the first frame, whose size they
// need. The container is QuickTime by name, whatever the path's extension.
MediaStatus FfmpegMovieWriter::create(const QString& path)
{
    if (m_output)
        return MediaStatus::failure(QStringLiteral("The movie is already being written."));
    if (!m_packet || !m_converted)
        return MediaStatus::failure(QStringLiteral("Out of memory for the movie."));
    const QByteArray file = QFile::encodeName(path);
    const int made = avformat_alloc_output_context2(&m_output, nullptr, "mov", file.constData());
    if (made < 0 || !m_output)
        return MediaStatus::failure(
            QStringLiteral("No QuickTime movie can be made: %1").arg(describe(made)));
    const int opened = avio_open(&m_output->pb, file.constData(), AVIO_FLAG_WRITE);
    if (opened < 0) {
        // The context is freed and cleared, so a later create can try again.
        avformat_free_context(m_output);
        m_output = nullptr;
        return MediaStatus::failure(
            QStringLiteral("The movie file cannot be written: %1").arg(describe(opened)));
    }
    return mediaSuccess();
}

MediaStatus FfmpegMovieWriter::startWriting(const AVFrame* first)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(kEncoderName);
    if (!codec)
        return MediaStatus::failure(QStringLiteral("H.264 encoding is not available."));
    // Example: a 5120 x 2880 capture scales by 0.75 to 3840 x 2160; a 101 x 51 one stays unscaled
    // and rounds down to 100 x 50.
    const QSize size = ScreenCapture::movieSize(QSize(first->width, first->height));
    m_encoder = avcodec_alloc_context3(codec);
    if (!m_encoder)
        return MediaStatus::failure(QStringLiteral("Out of memory for the encoder."));
    m_encoder->width = size.width();
    m_encoder->height = size.height();
    m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    m_encoder->time_base = kMovieTimeBase;
    m_encoder->framerate = AVRational{m_framesPerSecond, 1};
    m_encoder->sample_aspect_ratio = AVRational{1, 1};
    // A screen is mostly still and sharp-edged: a fast preset keeps up in real time, and a
    // constant quality keeps text readable whatever the motion.
    av_opt_set(m_encoder->priv_data, "preset", "veryfast", 0);
    av_opt_set(m_encoder->priv_data, "crf", "20", 0);
    // QuickTime keeps the codec setup in the file's header, so the encoder must put it there
    // rather than in each keyframe.
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(m_encoder, codec, nullptr);
    if (opened < 0)
        return MediaStatus::failure(QStringLiteral("The H.264 encoder refused %1 x %2: %3")
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(describe(opened)));
    // The stream is made after the encoder opened, so its parameters copy the encoder's setup
    // data.
    m_stream = avformat_new_stream(m_output, nullptr);
    if (!m_stream || avcodec_parameters_from_context(m_stream->codecpar, m_encoder) < 0)
        return MediaStatus::failure(QStringLiteral("The movie's video track cannot be made."));
    // The muxer may change this when writing the header, which is why packets are rescaled before
    // writing.
    m_stream->time_base = kMovieTimeBase;
    m_stream->sample_aspect_ratio = m_encoder->sample_aspect_ratio;
    const int header = avformat_write_header(m_output, nullptr);
    if (header < 0)
        return MediaStatus::failure(
            QStringLiteral("The movie cannot be started: %1").arg(describe(header)));
    // The converted frame is allocated once at the movie size and reused for every frame.
    m_converted->format = AV_PIX_FMT_YUV420P;
    m_converted->width = size.width();
    m_converted->height = size.height();
    if (av_frame_get_buffer(m_converted, 0) < 0)
        return MediaStatus::failure(QStringLiteral("The captured pictures cannot be converted."));
    // Set only after every step succeeded; append then skips this setup for the remaining frames.
    m_writing = true;
    return mediaSuccess();
}

ScreenCapture::FrameReport FfmpegMovieWriter::append(const AVFrame* frame, int64_t microseconds,
                                                     bool capturedLate)
{
    // Without a file, after a failed start or after finish, every frame gets the same refusal.
    if (!m_output || m_inputFailed || m_finished)
        return {FrameResult::WriterInputFailed, capturedLate, QString()};
    if (!m_writing) {
        const MediaStatus started = startWriting(frame);
        if (!started) {
            // No writing ever starts for this recording; its stop still ends the capture.
            m_inputFailed = true;
            return {FrameResult::WriterInputFailed, capturedLate, started.error()};
        }
        // The first frame's clock reading becomes movie time zero.
        m_firstTime = microseconds;
    }
    // The source may change its size while recording (a monitor's mode): scaled to the movie.
    m_scaler = sws_getCachedContext(
        m_scaler, frame->width, frame->height, AVPixelFormat(frame->format), m_converted->width,
        m_converted->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler)
        return {FrameResult::WriterNotReady, capturedLate,
                QStringLiteral("The captured picture cannot be converted.")};
    // The encoder may still reference the previous frame's buffers; this gives the frame buffers
    // of its own before they are overwritten.
    if (av_frame_make_writable(m_converted) < 0)
        return {FrameResult::WriterNotReady, capturedLate, QString()};
    sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, m_converted->data,
              m_converted->linesize);
    // Movie times must grow; two captures within one millisecond would share one.
    const int64_t pts =
        std::max(m_lastPts + 1, (microseconds - m_firstTime) / kMicrosecondsPerMillisecond);
    m_converted->pts = pts;
    const int encoded = avcodec_send_frame(m_encoder, m_converted);
    if (encoded == AVERROR(EAGAIN))
        return {FrameResult::WriterNotReady, capturedLate, QString()};
    if (encoded < 0)
        return {FrameResult::WriterNotReady, capturedLate, describe(encoded)};
    // Advanced only once the encoder took the frame, so a dropped frame reserves no time.
    m_lastPts = pts;
    const MediaStatus written = writeEncodedPackets();
    if (!written)
        return {FrameResult::WriterNotReady, capturedLate, written.error()};
    ++m_framesWritten;
    return {FrameResult::Appended, capturedLate, QString()};
}

// Writes every packet the encoder has ready; EAGAIN means it needs more frames, EOF that it was
// flushed and is empty.
MediaStatus FfmpegMovieWriter::writeEncodedPackets()
{
    for (;;) {
        const int received = avcodec_receive_packet(m_encoder, m_packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return mediaSuccess();
        if (received < 0)
            return MediaStatus::failure(describe(received));
        // Encoder times are in milliseconds; the stream's base may differ after the header was
        // written.
        av_packet_rescale_ts(m_packet, m_encoder->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        const int written = av_interleaved_write_frame(m_output, m_packet);
        av_packet_unref(m_packet);
        if (written < 0)
            return MediaStatus::failure(describe(written));
    }
}

// Runs once: flushes the encoder with a null frame, writes its last packets and the trailer, then
// closes the file and frees everything. A file that never got a frame is closed without a movie
// and reported; the first error found is the one returned.
MediaStatus FfmpegMovieWriter::finish()
{
    if (m_finished)
        return mediaSuccess();
    m_finished = true;
    MediaStatus result = mediaSuccess();
    if (m_writing) {
        avcodec_send_frame(m_encoder, nullptr);
        result = writeEncodedPackets();
        const int trailer = av_write_trailer(m_output);
        if (result && trailer < 0)
            result = MediaStatus::failure(
                QStringLiteral("The movie cannot be finished: %1").arg(describe(trailer)));
    } else if (m_output) {
        result = MediaStatus::failure(QStringLiteral("No frame was written."));
    }
    // Cleanup runs whatever the outcome of the steps above.
    if (m_output) {
        avio_closep(&m_output->pb);
        avformat_free_context(m_output);
        m_output = nullptr;
    }
    // Both calls accept null, so this is safe to run when writing never started.
    avcodec_free_context(&m_encoder);
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    m_writing = false;
    return result;
}

} // namespace scrivlet
