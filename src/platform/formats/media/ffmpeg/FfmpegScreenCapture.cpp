// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/ffmpeg/FfmpegScreenCapture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <mutex>

namespace scrivlet {

namespace {

// The encoder every recording needs; looked for when a recording starts, never at start-up.
constexpr const char* kEncoderName = "libx264";
// Movie times in milliseconds: the capture's own clock counts microseconds.
constexpr AVRational kMovieTimeBase{1, 1000};
constexpr int64_t kMicrosecondsPerMillisecond = 1000;
constexpr int kUnpacedGrabRate = 1000;

QString describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

using Result = MediaResult<std::unique_ptr<ScreenCapture>>;

} // namespace

MediaResult<std::unique_ptr<ScreenCapture>> FfmpegScreenCapture::open(const ScreenCaptureArea& area)
{
    if (!avcodec_find_encoder_by_name(kEncoderName))
        return Result::failure(QStringLiteral("The screen cannot be recorded: H.264 encoding is "
                                              "not available (FFmpeg has no %1 encoder).")
                                   .arg(QLatin1String(kEncoderName)));
    if (area.pixels.width() < 1 || area.pixels.height() < 1 || area.framesPerSecond < 1)
        return Result::failure(QStringLiteral("The screen cannot be recorded: the area is empty."));
    static std::once_flag registered;
    std::call_once(registered, [] { avdevice_register_all(); });
    const AVInputFormat* grab = av_find_input_format("x11grab");
    if (!grab)
        return Result::failure(QStringLiteral("The screen cannot be recorded: FFmpeg has no X11 "
                                              "screen capture."));

    std::unique_ptr<FfmpegScreenCapture> capture(new FfmpegScreenCapture);
    capture->m_framesPerSecond = area.framesPerSecond;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "video_size",
                QStringLiteral("%1x%2")
                    .arg(area.pixels.width())
                    .arg(area.pixels.height())
                    .toUtf8()
                    .constData(),
                0);
    // The recording asks for each frame when it is due. x11grab would also hold every read
    // back to a grid of its own, begun when it opened, and so keep the recording's queue asleep
    // for most of each interval; asked for a rate far above any real one, it reads at once.
    av_dict_set_int(&options, "framerate", kUnpacedGrabRate, 0);
    av_dict_set_int(&options, "draw_mouse", area.drawsPointer ? 1 : 0, 0);
    const QByteArray url = QStringLiteral("%1+%2,%3")
                               .arg(area.display)
                               .arg(area.pixels.x())
                               .arg(area.pixels.y())
                               .toUtf8();
    const int opened = avformat_open_input(&capture->m_input, url.constData(), grab, &options);
    av_dict_free(&options);
    if (opened < 0)
        return Result::failure(QStringLiteral("The screen area %1 cannot be captured: %2")
                                   .arg(QString::fromUtf8(url), describe(opened)));
    if (capture->m_input->nb_streams < 1)
        return Result::failure(QStringLiteral("The screen capture gave no picture."));
    const AVCodecParameters* parameters = capture->m_input->streams[0]->codecpar;
    const AVCodec* rawDecoder = avcodec_find_decoder(parameters->codec_id);
    capture->m_decoder = rawDecoder ? avcodec_alloc_context3(rawDecoder) : nullptr;
    if (!capture->m_decoder || avcodec_parameters_to_context(capture->m_decoder, parameters) < 0 ||
        avcodec_open2(capture->m_decoder, rawDecoder, nullptr) < 0)
        return Result::failure(QStringLiteral("The screen capture's pictures cannot be read."));
    capture->m_frameSize = QSize(parameters->width, parameters->height);
    capture->m_packet = av_packet_alloc();
    capture->m_captured = av_frame_alloc();
    capture->m_converted = av_frame_alloc();
    if (!capture->m_packet || !capture->m_captured || !capture->m_converted)
        return Result::failure(QStringLiteral("Out of memory for the screen capture."));
    return Result::success(std::move(capture));
}

FfmpegScreenCapture::~FfmpegScreenCapture()
{
    if (!m_finished)
        finish();
    avcodec_free_context(&m_decoder);
    av_packet_free(&m_packet);
    av_frame_free(&m_captured);
    av_frame_free(&m_converted);
}

MediaStatus FfmpegScreenCapture::createWriter(const QString& path)
{
    if (m_output)
        return MediaStatus::failure(QStringLiteral("The movie is already being written."));
    const QByteArray file = QFile::encodeName(path);
    const int made = avformat_alloc_output_context2(&m_output, nullptr, "mov", file.constData());
    if (made < 0 || !m_output)
        return MediaStatus::failure(
            QStringLiteral("No QuickTime movie can be made: %1").arg(describe(made)));
    const int opened = avio_open(&m_output->pb, file.constData(), AVIO_FLAG_WRITE);
    if (opened < 0) {
        avformat_free_context(m_output);
        m_output = nullptr;
        return MediaStatus::failure(
            QStringLiteral("The movie file cannot be written: %1").arg(describe(opened)));
    }
    return mediaSuccess();
}

MediaStatus FfmpegScreenCapture::startWriting(const AVFrame* first)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(kEncoderName);
    if (!codec)
        return MediaStatus::failure(QStringLiteral("H.264 encoding is not available."));
    const QSize size = movieSize(QSize(first->width, first->height));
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
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(m_encoder, codec, nullptr);
    if (opened < 0)
        return MediaStatus::failure(QStringLiteral("The H.264 encoder refused %1 x %2: %3")
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(describe(opened)));
    m_stream = avformat_new_stream(m_output, nullptr);
    if (!m_stream || avcodec_parameters_from_context(m_stream->codecpar, m_encoder) < 0)
        return MediaStatus::failure(QStringLiteral("The movie's video track cannot be made."));
    m_stream->time_base = kMovieTimeBase;
    m_stream->sample_aspect_ratio = m_encoder->sample_aspect_ratio;
    const int header = avformat_write_header(m_output, nullptr);
    if (header < 0)
        return MediaStatus::failure(
            QStringLiteral("The movie cannot be started: %1").arg(describe(header)));
    m_scaler =
        sws_getContext(first->width, first->height, AVPixelFormat(first->format), size.width(),
                       size.height(), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    m_converted->format = AV_PIX_FMT_YUV420P;
    m_converted->width = size.width();
    m_converted->height = size.height();
    if (!m_scaler || av_frame_get_buffer(m_converted, 0) < 0)
        return MediaStatus::failure(QStringLiteral("The captured pictures cannot be converted."));
    m_writing = true;
    return mediaSuccess();
}

ScreenCapture::FrameReport FfmpegScreenCapture::captureFrame()
{
    FrameReport report;
    if (!m_input)
        return {FrameResult::CaptureFailed, false, QStringLiteral("The capture has ended.")};
    const int read = av_read_frame(m_input, m_packet);
    if (read < 0)
        return {FrameResult::CaptureFailed, false, describe(read)};
    const int64_t captureTime = m_packet->pts;
    const int64_t interval = AV_TIME_BASE / m_framesPerSecond;
    report.capturedLate = m_lastCaptureTime >= 0 && captureTime - m_lastCaptureTime > 2 * interval;
    m_lastCaptureTime = captureTime;
    const int sent = avcodec_send_packet(m_decoder, m_packet);
    av_packet_unref(m_packet);
    if (sent < 0 || avcodec_receive_frame(m_decoder, m_captured) < 0)
        return {FrameResult::CaptureFailed, report.capturedLate,
                QStringLiteral("A captured picture cannot be read.")};

    if (!m_output || m_inputFailed) {
        report.result = FrameResult::WriterInputFailed;
        return report;
    }
    if (!m_writing) {
        const MediaStatus started = startWriting(m_captured);
        if (!started) {
            // No writing ever starts for this recording; its stop still ends the capture.
            m_inputFailed = true;
            return {FrameResult::WriterInputFailed, report.capturedLate, started.error()};
        }
        m_firstTime = captureTime;
    }
    if (av_frame_make_writable(m_converted) < 0)
        return {FrameResult::WriterNotReady, report.capturedLate, QString()};
    sws_scale(m_scaler, m_captured->data, m_captured->linesize, 0, m_captured->height,
              m_converted->data, m_converted->linesize);
    // Movie times must grow; two captures within one millisecond would share one.
    const int64_t pts =
        std::max(m_lastPts + 1, (captureTime - m_firstTime) / kMicrosecondsPerMillisecond);
    m_converted->pts = pts;
    const int encoded = avcodec_send_frame(m_encoder, m_converted);
    if (encoded == AVERROR(EAGAIN))
        return {FrameResult::WriterNotReady, report.capturedLate, QString()};
    if (encoded < 0)
        return {FrameResult::WriterNotReady, report.capturedLate, describe(encoded)};
    m_lastPts = pts;
    const MediaStatus written = writeEncodedPackets();
    if (!written)
        return {FrameResult::WriterNotReady, report.capturedLate, written.error()};
    ++m_framesWritten;
    report.result = FrameResult::Appended;
    return report;
}

MediaStatus FfmpegScreenCapture::writeEncodedPackets()
{
    for (;;) {
        const int received = avcodec_receive_packet(m_encoder, m_packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return mediaSuccess();
        if (received < 0)
            return MediaStatus::failure(describe(received));
        av_packet_rescale_ts(m_packet, m_encoder->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        const int written = av_interleaved_write_frame(m_output, m_packet);
        av_packet_unref(m_packet);
        if (written < 0)
            return MediaStatus::failure(describe(written));
    }
}

void FfmpegScreenCapture::closeInput()
{
    if (m_input)
        avformat_close_input(&m_input);
}

MediaStatus FfmpegScreenCapture::finish()
{
    if (m_finished)
        return mediaSuccess();
    m_finished = true;
    // The capture stops first: nothing of the screen is read once the recording is over.
    closeInput();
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
    if (m_output) {
        avio_closep(&m_output->pb);
        avformat_free_context(m_output);
        m_output = nullptr;
    }
    avcodec_free_context(&m_encoder);
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    m_writing = false;
    return result;
}

} // namespace scrivlet
