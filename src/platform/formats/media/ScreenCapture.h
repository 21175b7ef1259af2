// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/MediaResult.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <memory>

namespace scrivlet {

// What a screen recording captures: a rectangle of an X11 display's root window, in its pixels.
struct ScreenCaptureArea {
    // The display's name, as in $DISPLAY (":0").
    QString display;
    QRect pixels;
    int framesPerSecond = 30;
    bool drawsPointer = true;
};

// A screen area captured frame by frame into an H.264 QuickTime movie: the capture input and the
// movie writer of one recording, held by the movie module (ScreenCapture::open through
// MovieModule). Its steps are those of a recording, each reported on its own, so the recorder
// can say which one failed. Not thread-safe: one thread (the recording's queue) uses it.
class ScreenCapture {
public:
    // H.264 4:2:0 needs even sides, and the movie is kept within 3840 x 2160.
    static constexpr int kMaxMovieWidth = 3840;
    static constexpr int kMaxMovieHeight = 2160;

    // The movie's size for frames of `captured` pixels: scaled down to fit the largest movie
    // (keeping the shape), then each side rounded down to even, at least 2.
    static QSize movieSize(QSize captured)
    {
        double scale = 1.0;
        if (captured.width() > kMaxMovieWidth || captured.height() > kMaxMovieHeight)
            scale = std::min(double(kMaxMovieWidth) / captured.width(),
                             double(kMaxMovieHeight) / captured.height());
        const auto even = [scale](int side) {
            const int scaled = int(side * scale);
            return std::max(2, scaled - scaled % 2);
        };
        return {even(captured.width()), even(captured.height())};
    }

    // What one frame step did.
    enum class FrameResult {
        // The frame is in the movie (the first one also started the writing).
        Appended,
        // The encoder took no more frames for now; this one is dropped.
        WriterNotReady,
        // The movie's video track could not be made from the first frame; nothing is written.
        WriterInputFailed,
        // The capture gave no frame.
        CaptureFailed,
    };
    struct FrameReport {
        FrameResult result = FrameResult::CaptureFailed;
        // More than two frame intervals passed since the previous frame: frames were lost.
        bool capturedLate = false;
        QString error;
    };

    ScreenCapture() = default;
    virtual ~ScreenCapture() = default;
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    // The size of the captured frames, in pixels.
    virtual QSize frameSize() const = 0;
    // Makes the movie file at `path` (replacing none: the path is new).
    virtual MediaStatus createWriter(const QString& path) = 0;
    // Waits for the next frame of the capture and adds it to the movie; the first frame makes
    // the movie's video track from its format.
    virtual FrameReport captureFrame() = 0;
    // Whether the first frame started the writing.
    virtual bool isWriting() const = 0;
    virtual int framesWritten() const = 0;
    // Ends the capture, and the movie when writing started: the encoder's last frames, the
    // movie's index and the file's close. Once only; afterwards nothing more is captured.
    virtual MediaStatus finish() = 0;
};

} // namespace scrivlet
