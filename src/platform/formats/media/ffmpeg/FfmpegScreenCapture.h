// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/ScreenCapture.h"

#include <cstdint>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace scrivlet {

// A screen area captured through FFmpeg's x11grab device and written with libx264 into a
// QuickTime movie. The frames keep the times the capture gave them, counted from the first.
class FfmpegScreenCapture final : public ScreenCapture {
public:
    static MediaResult<std::unique_ptr<ScreenCapture>> open(const ScreenCaptureArea& area);
    ~FfmpegScreenCapture() override;

    QSize frameSize() const override { return m_frameSize; }
    MediaStatus createWriter(const QString& path) override;
    FrameReport captureFrame() override;
    bool isWriting() const override { return m_writing; }
    int framesWritten() const override { return m_framesWritten; }
    MediaStatus finish() override;

private:
    FfmpegScreenCapture() = default;
    MediaStatus startWriting(const AVFrame* first);
    MediaStatus writeEncodedPackets();
    void closeInput();

    AVFormatContext* m_input = nullptr;
    AVCodecContext* m_decoder = nullptr;
    AVFormatContext* m_output = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVStream* m_stream = nullptr;
    SwsContext* m_scaler = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_captured = nullptr;
    AVFrame* m_converted = nullptr;
    QSize m_frameSize;
    int m_framesPerSecond = 30;
    bool m_writing = false;
    bool m_inputFailed = false;
    bool m_finished = false;
    int m_framesWritten = 0;
    int64_t m_firstTime = 0;
    int64_t m_lastCaptureTime = -1;
    int64_t m_lastPts = -1;
};

} // namespace scrivlet
