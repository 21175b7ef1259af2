// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/async/Signal.h"
#include "platform/base/core/Error.h"
#include "platform/base/geometry/Rect.h"
#include "platform/base/geometry/Size.h"
#include "platform/formats/image/Picture.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

namespace scrivlet {

class Video;

// Turns a video document into an animated GIF: the movie cut to the crop rectangle, the
// document's marks laid over every frame, sampled at 10 frames a second and looping forever.
// Three stages, each a cold signal: the composition (what to cut and scale, captured from the
// Video), the frames, and the encoding.
//
// Frames are decoded in order and streamed straight into the encoder, so a long movie never
// sits in memory as a list of pictures; a failed frame, a failed encoder or a disposal stops the
// decoding and throws the partial GIF away. Nothing here touches a user-interface object, so the
// signals may run on any thread; the composition alone reads the Video and must be made on the
// main thread.
class VideoExporter {
public:
    static constexpr double kFramesPerSecond = 10.0;

    // Every failure of the encoder is reported as this one.
    static inline const QString gifErrorDomain = QStringLiteral("GIFGeneration");
    static constexpr int kGifFinalizeErrorCode = 4;
    static Error gifFinalizeError();

    // Failures of the movie itself.
    static inline const QString errorDomain = QStringLiteral("VideoExport");
    enum class ErrorCode : int {
        UnreadableMovie = 1,
        UnreadableFrame = 2,
        UnusableSize = 3,
        TooLong = 4,
    };

    // Everything an export needs, taken from the Video when the export is asked for, so the
    // background work never reads the document.
    struct Composition {
        QString moviePath;
        // Of the movie, in seconds.
        double duration = 0;
        // The part of the movie shown, in display points with the origin at the bottom left.
        Rect cropRect;
        // The size of the whole movie in display points.
        Size displaySize;
        // Display points per movie pixel (display width / pixel width), across and down alike.
        double scale = 1;
        // The size of every frame in pixels: the crop rectangle's size, one pixel per point.
        QSize renderSize;
        // Drawn over the whole frame, stretched to it; may be null.
        Picture overlay;
    };

    // A movie longer than this many frames (1,000 seconds) is refused: no GIF of that length is
    // of use, and its size would have no bound.
    static constexpr int kMaxFrames = 10000;

    // The GIF data of `video` with `overlay` (the marks on a transparent background, the size of
    // the crop rectangle) on every frame. Make on the main thread.
    static Signal<QByteArray> GIFDataForVideo(const Video& video, const Picture& overlay);

    // The composition of `video` and `overlay`, or why none can be made (sizes that are zero or
    // too large, a movie too long). Reads `video` at once, on the calling thread; each
    // subscription sends the same composition.
    static Signal<Composition> compositionAndVideoCompositionForVideo(const Video& video,
                                                                      const Picture& overlay);

    // The frames of `composition` at 0, 0.1, 0.2 … seconds (frameCount() of them), each the
    // picture shown at that time, cut, scaled and overlaid, in time order. Fails with the error
    // of the first frame that cannot be read.
    static Signal<QImage> generateFramesFromComposition(const Composition& composition);

    // The GIF of every frame `frames` sends, each shown 1 / framesPerSecond seconds, looping
    // forever. An error of `frames` is passed on and no GIF is made; a failure of the encoder
    // is gifFinalizeError().
    static Signal<QByteArray> GIFDataWithFrames(const Signal<QImage>& frames,
                                                double framesPerSecond);

    // `frame` as an opaque 32-bit picture: what it shows laid over black.
    static QImage imageWithoutAlpha(const QImage& frame);

    // Tenths of a second in `seconds`, rounded half away from zero; at least 1. Anything beyond
    // kMaxFrames answers kMaxFrames + 1.
    static int frameCount(double seconds);
    // The time of each frame: i / 10 seconds for i = 0 … frameCount(seconds) - 1 (at most
    // kMaxFrames of them).
    static std::vector<double> sampleTimes(double seconds);

    // One frame of the export from the movie's picture at full pixel size.
    static QImage composeFrame(const QImage& moviePicture, const Composition& composition);
};

} // namespace scrivlet
