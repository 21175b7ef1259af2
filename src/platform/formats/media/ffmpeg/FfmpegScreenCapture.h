// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/ScreenCapture.h"
#include "platform/formats/media/ffmpeg/FfmpegMovieWriter.h"

#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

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
    bool isWriting() const override { return m_writer && m_writer->isWriting(); }
    int framesWritten() const override { return m_writer ? m_writer->framesWritten() : 0; }
    MediaStatus finish() override;

private:
    FfmpegScreenCapture() = default;
    void closeInput();

    AVFormatContext* m_input = nullptr;
    AVCodecContext* m_decoder = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_captured = nullptr;
    std::unique_ptr<FfmpegMovieWriter> m_writer;
    QSize m_frameSize;
    int m_framesPerSecond = 30;
    bool m_finished = false;
    int64_t m_lastCaptureTime = -1;
};

} // namespace scrivlet
