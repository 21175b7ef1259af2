// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/ScreenCapture.h"
#include "platform/formats/media/ffmpeg/FfmpegMovieWriter.h"

#include <QRect>
#include <QSize>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct AVFrame;
struct pw_context;
struct pw_core;
struct pw_registry;
struct pw_stream;
struct pw_thread_loop;

namespace scrivlet {

// Part of a monitor the desktop shares as a PipeWire stream, read through the connection the
// screen-cast portal opened, and written with libx264 into a QuickTime movie.
//
// PipeWire hands over a buffer whenever the picture changes, on a thread of its own; each one's
// selected part is kept, and every frame the recording asks for is the latest of them, so a
// still screen still gives a frame at each tick.
class PipeWireScreenCapture final : public ScreenCapture {
public:
    static MediaResult<std::unique_ptr<ScreenCapture>> open(const ScreenCaptureArea& area);
    ~PipeWireScreenCapture() override;

    QSize frameSize() const override;
    MediaStatus createWriter(const QString& path) override;
    FrameReport captureFrame() override;
    bool isWriting() const override { return m_writer && m_writer->isWriting(); }
    int framesWritten() const override { return m_writer ? m_writer->framesWritten() : 0; }
    MediaStatus finish() override;

    // For PipeWire's callbacks, on its thread.
    void formatChanged(QSize bufferPixels, int pixelFormat);
    void process();
    void streamEnded(const QString& why);
    void nodeRemoved(uint32_t id);

private:
    explicit PipeWireScreenCapture(ScreenCastSource source, int framesPerSecond);
    MediaStatus connect();
    void disconnect();

    ScreenCastSource m_source;
    int m_framesPerSecond = 30;
    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    // Tells when the shared node goes: its stream is then left waiting, not ended.
    pw_registry* m_registry = nullptr;
    pw_stream* m_stream = nullptr;
    struct Hooks;
    std::unique_ptr<Hooks> m_hooks;

    // Shared with PipeWire's thread.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QSize m_bufferPixels;
    QRect m_crop;
    int m_pixelFormat = -1;
    bool m_negotiated = false;
    QString m_ended;
    std::vector<uint8_t> m_latest;
    QSize m_latestSize;
    int m_latestFormat = -1;
    uint64_t m_received = 0;

    // The recording's queue only.
    std::vector<uint8_t> m_reading;
    QSize m_readingSize;
    int m_readingFormat = -1;
    uint64_t m_read = 0;
    AVFrame* m_frame = nullptr;
    std::unique_ptr<FfmpegMovieWriter> m_writer;
    std::chrono::steady_clock::time_point m_lastCapture;
    bool m_captured = false;
    bool m_finished = false;
};

} // namespace scrivlet
