// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/MediaResult.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <QRectF>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace scrivlet {

// A monitor the desktop shares as a PipeWire stream (Wayland's screen-cast portal), and the part
// of it to record.
struct ScreenCastSource {
    // The PipeWire connection the portal opened for this program. Every copy shares it; the
    // last one closes it, so a recording still being set up never reads a closed descriptor.
    std::shared_ptr<const int> remote;
    quint32 nodeId = 0;
    // Where the shared monitor lies on the desktop, and the selection, in logical pixels.
    QRect monitor;
    QRectF selection;

    // The pixels of the stream's buffers (`bufferPixels`) that show `selection`: taken relative
    // to the monitor, scaled by the buffer's pixels per logical pixel, rounded outward and kept
    // within the buffer.
    static QRect cropPixels(QRectF selection, QRect monitor, QSize bufferPixels)
    {
        if (monitor.isEmpty() || bufferPixels.isEmpty())
            return {};
        const double scaleX = double(bufferPixels.width()) / monitor.width();
        const double scaleY = double(bufferPixels.height()) / monitor.height();
        const QRectF local = selection.translated(-QPointF(monitor.topLeft()));
        const int left = int(std::floor(local.left() * scaleX));
        const int top = int(std::floor(local.top() * scaleY));
        const int right = int(std::ceil(local.right() * scaleX));
        const int bottom = int(std::ceil(local.bottom() * scaleY));
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
            .intersected(QRect(QPoint(0, 0), bufferPixels));
    }

    // What is read of each buffer: the crop, grown to the encoder's smallest size (2 x 2) where
    // the buffer allows, so a tiny selection still records.
    QRect capturePixels(QSize bufferPixels) const
    {
        QRect crop = cropPixels(selection, monitor, bufferPixels);
        if (crop.isEmpty())
            return crop;
        const QRect buffer(QPoint(0, 0), bufferPixels);
        if (crop.width() < kMinSide)
            crop.setWidth(std::min(kMinSide, bufferPixels.width()));
        if (crop.height() < kMinSide)
            crop.setHeight(std::min(kMinSide, bufferPixels.height()));
        // Grown past the buffer's far edge: moved back inside.
        crop.moveRight(std::min(crop.right(), buffer.right()));
        crop.moveBottom(std::min(crop.bottom(), buffer.bottom()));
        return crop;
    }

private:
    static constexpr int kMinSide = 2;
};

// What a screen recording captures: a rectangle of an X11 display's root window, in its pixels,
// or, with `screenCast`, part of a monitor the desktop shares.
struct ScreenCaptureArea {
    // The display's name, as in $DISPLAY (":0").
    QString display;
    QRect pixels;
    int framesPerSecond = 30;
    bool drawsPointer = true;
    std::optional<ScreenCastSource> screenCast = std::nullopt;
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
