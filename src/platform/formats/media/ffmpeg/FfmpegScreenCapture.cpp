// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/ffmpeg/FfmpegScreenCapture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <mutex>

namespace scrivlet {

namespace {

// Frame rate requested from x11grab; it is never the recording's own rate, which stays in
// m_framesPerSecond.
constexpr int kUnpacedGrabRate = 1000;

// Turns an FFmpeg error code into its text; the buffer starts zeroed, so it reads as an empty
// string if nothing is written into it.
QString describe(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

using Result = MediaResult<std::unique_ptr<ScreenCapture>>;

} // namespace

// Checks run in order: encoder, a non-empty area with a positive rate, then the x11grab device.
// Any failure after the capture is made returns early, and the unique_ptr destroys the half-built
// capture; its destructor's finish closes whatever input was opened, and with no writer it
// succeeds.
MediaResult<std::unique_ptr<ScreenCapture>> FfmpegScreenCapture::open(const ScreenCaptureArea& area)
{
    if (!FfmpegMovieWriter::hasEncoder())
        return Result::failure(FfmpegMovieWriter::missingEncoderMessage());
    if (area.pixels.width() < 1 || area.pixels.height() < 1 || area.framesPerSecond < 1)
        return Result::failure(QStringLiteral("The screen cannot be recorded: the area is empty."));
    // Devices are registered once per process, even if several captures open from different
    // threads.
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
    // The device is named display, then "+x,y" of the area's top-left corner; for example, display
    // ":0" with the area at (100, 50) gives ":0+100,50".
    const QByteArray url = QStringLiteral("%1+%2,%3")
                               .arg(area.display)
                               .arg(area.pixels.x())
                               .arg(area.pixels.y())
                               .toUtf8();
    const int opened = avformat_open_input(&capture->m_input, url.constData(), grab, &options);
    // Frees whatever options the device did not take; this runs before the result is checked, so
    // it happens on both paths.
    av_dict_free(&options);
    if (opened < 0)
        return Result::failure(QStringLiteral("The screen area %1 cannot be captured: %2")
                                   .arg(QString::fromUtf8(url), describe(opened)));
    // Only stream 0 is read; its parameters give the decoder and the frame size.
    if (capture->m_input->nb_streams < 1)
        return Result::failure(QStringLiteral("The screen capture gave no picture."));
    const AVCodecParameters* parameters = capture->m_input->streams[0]->codecpar;
    const AVCodec* rawDecoder = avcodec_find_decoder(parameters->codec_id);
    capture->m_decoder = rawDecoder ? avcodec_alloc_context3(rawDecoder) : nullptr;
    if (!capture->m_decoder || avcodec_parameters_to_context(capture->m_decoder, parameters) < 0 ||
        avcodec_open2(capture->m_decoder, rawDecoder, nullptr) < 0)
        return Result::failure(QStringLiteral("The screen capture's pictures cannot be read."));
    // The size comes from the opened stream, not from the requested area, so frameSize reports
    // what the device actually delivers.
    capture->m_frameSize = QSize(parameters->width, parameters->height);
    capture->m_packet = av_packet_alloc();
    capture->m_captured = av_frame_alloc();
    if (!capture->m_packet || !capture->m_captured)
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
}

// Only one writer per capture; it is given the capture's frame rate.
MediaStatus FfmpegScreenCapture::createWriter(const QString& path)
{
    if (m_writer)
        return MediaStatus::failure(QStringLiteral("The movie is already being written."));
    m_writer = std::make_unique<FfmpegMovieWriter>(m_framesPerSecond);
    return m_writer->create(path);
}

ScreenCapture::FrameReport FfmpegScreenCapture::captureFrame()
{
    FrameReport report;
    if (!m_input)
        return {FrameResult::CaptureFailed, false, QStringLiteral("The capture has ended.")};
    const int read = av_read_frame(m_input, m_packet);
    if (read < 0)
        return {FrameResult::CaptureFailed, false, describe(read)};
    // The packet's pts is treated as AV_TIME_BASE units: at 30 fps the interval is 33333, so a
    // frame is late when more than 66666 has passed since the previous one. The first frame is
    // never late.
    const int64_t captureTime = m_packet->pts;
    const int64_t interval = AV_TIME_BASE / m_framesPerSecond;
    report.capturedLate = m_lastCaptureTime >= 0 && captureTime - m_lastCaptureTime > 2 * interval;
    m_lastCaptureTime = captureTime;
    const int sent = avcodec_send_packet(m_decoder, m_packet);
    // The packet is released right after sending, so it is empty for the next av_read_frame
    // whether decoding succeeds or not.
    av_packet_unref(m_packet);
    if (sent < 0 || avcodec_receive_frame(m_decoder, m_captured) < 0)
        return {FrameResult::CaptureFailed, report.capturedLate,
                QStringLiteral("A captured picture cannot be read.")};

    // Without a writer the frame is still read and decoded, then dropped.
    if (!m_writer)
        return {FrameResult::WriterInputFailed, report.capturedLate, QString()};
    return m_writer->append(m_captured, captureTime, report.capturedLate);
}

// avformat_close_input sets m_input to null, so captureFrame reports the capture as ended
// afterwards.
void FfmpegScreenCapture::closeInput()
{
    if (m_input)
        avformat_close_input(&m_input);
}

// m_finished is set before any work, so a failing writer finish is not retried, whether by a
// second call or by the destructor.
MediaStatus FfmpegScreenCapture::finish()
{
    if (m_finished)
        return mediaSuccess();
    m_finished = true;
    // The capture stops first: nothing of the screen is read once the recording is over.
    closeInput();
    return m_writer ? m_writer->finish() : mediaSuccess();
}

} // namespace scrivlet
