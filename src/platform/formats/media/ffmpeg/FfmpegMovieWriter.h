// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/ScreenCapture.h"

#include <QSize>
#include <QString>

#include <cstdint>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace scrivlet {

// The H.264 QuickTime movie of a screen recording, written with libx264 from captured frames of
// any pixel format FFmpeg converts. The first frame makes the movie's video track from its size;
// later frames of another size are scaled to it. Not thread-safe.
class FfmpegMovieWriter {
public:
    explicit FfmpegMovieWriter(int framesPerSecond);
    ~FfmpegMovieWriter();
    FfmpegMovieWriter(const FfmpegMovieWriter&) = delete;
    FfmpegMovieWriter& operator=(const FfmpegMovieWriter&) = delete;

    // The encoder every recording needs; looked for when a recording starts, never at start-up.
    static bool hasEncoder();
    static QString missingEncoderMessage();

    // Makes the movie file at `path`.
    MediaStatus create(const QString& path);
    // Adds `frame`, captured at `microseconds` on the capture's clock; the movie's times count
    // from its first frame. `capturedLate` is passed through into the report.
    ScreenCapture::FrameReport append(const AVFrame* frame, int64_t microseconds,
                                      bool capturedLate);
    bool isWriting() const { return m_writing; }
    int framesWritten() const { return m_framesWritten; }
    // The encoder's last frames, the movie's index and the file's close; a movie that was made
    // but never written fails. Once only.
    MediaStatus finish();

private:
    MediaStatus startWriting(const AVFrame* first);
    MediaStatus writeEncodedPackets();

    int m_framesPerSecond = 30;
    AVFormatContext* m_output = nullptr;
    AVCodecContext* m_encoder = nullptr;
    AVStream* m_stream = nullptr;
    SwsContext* m_scaler = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_converted = nullptr;
    bool m_writing = false;
    bool m_inputFailed = false;
    bool m_finished = false;
    int m_framesWritten = 0;
    int64_t m_firstTime = 0;
    int64_t m_lastPts = -1;
};

} // namespace scrivlet
