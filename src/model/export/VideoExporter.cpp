// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/VideoExporter.h"

#include "model/ModelConstants.h"
#include "model/content/Video.h"
#include "platform/base/core/Log.h"
#include "platform/formats/gif/GifWriter.h"
#include "platform/formats/media/MovieReader.h"

#include <QPainter>

#include <cmath>
#include <memory>
#include <mutex>

namespace scrivlet {

namespace {

Error exportError(VideoExporter::ErrorCode code, const QString& description)
{
    return Error{VideoExporter::errorDomain, int(code), description};
}

// The encoder of one subscription. Made at the first frame, whose size becomes the GIF's; a
// disposal on another thread cancels it through cancel(), which never waits for the encoder.
class Encoding {
public:
    // The delay each frame is given, fixed when the subscription starts.
    explicit Encoding(int delay) : m_delay(delay) {}

    // The writer for frames of `size`; null once cancelled.
    GifWriter* writerFor(QSize size)
    {
        // The lock makes creation and cancel() exclusive: a cancel either finds no writer and its
        // flag stops one being made, or cancels the writer already made.
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return nullptr;
        // Made only once; later calls get the same writer whatever size they pass.
        if (!m_writer)
            m_writer = std::make_unique<GifWriter>(size, m_delay);
        return m_writer.get();
    }
    // Null when no frame came.
    GifWriter* writer()
    {
        std::lock_guard lock(m_mutex);
        return m_writer.get();
    }
    void cancel()
    {
        std::lock_guard lock(m_mutex);
        // Set before the writer is cancelled, so any frame that arrives afterwards gets null from
        // writerFor and is dropped.
        m_cancelled = true;
        if (m_writer)
            m_writer->cancel();
    }

private:
    std::mutex m_mutex;
    const int m_delay;
    bool m_cancelled = false;
    std::unique_ptr<GifWriter> m_writer;
};

void logEncoderFailure(const std::optional<Error>& why)
{
    // With no error, the encoder was never made, because no frame arrived.
    Log::warning(logs::category,
                 QStringLiteral("GIF export: %1")
                     .arg(why ? why->description : QStringLiteral("no frames to encode.")));
}

} // namespace

Error VideoExporter::gifFinalizeError()
{
    return Error{gifErrorDomain, kGifFinalizeErrorCode,
                 QStringLiteral("failed to finalize image destination")};
}

int VideoExporter::frameCount(double seconds)
{
    const double tenths = std::round(seconds * kFramesPerSecond);
    // The negated test also catches NaN; 0.04 seconds gives round(0.4) = 0 and so still one frame.
    if (!(tenths >= 1))
        return 1;
    // Compared as a double before the cast, so a huge or infinite duration cannot overflow int;
    // 1000.05 seconds gives round(10000.5) = 10001, which the composition refuses as too long.
    return tenths > double(kMaxFrames) ? kMaxFrames + 1 : int(tenths);
}

std::vector<double> VideoExporter::sampleTimes(double seconds)
{
    // The min keeps the kMaxFrames + 1 answer from adding a frame past the limit.
    const int count = std::min(frameCount(seconds), kMaxFrames);
    std::vector<double> times;
    times.reserve(size_t(count));
    // Whole tenths divided once, so 0.3 is the double nearest three tenths, not 3 × 0.1.
    for (int i = 0; i < count; ++i)
        times.push_back(double(i) / kFramesPerSecond);
    return times;
}

Signal<VideoExporter::Composition>
VideoExporter::compositionAndVideoCompositionForVideo(const Video& video, const Picture& overlay)
{
    using Result = Signal<Composition>;
    Composition c;
    // With no asset, the path is empty and the duration 0, which the first check below turns into
    // UnreadableMovie.
    c.moviePath = video.asset() ? video.asset()->path() : QString();
    c.duration = video.asset() ? video.asset()->duration() : 0;
    c.cropRect = video.cropRect().standardized();
    c.displaySize = video.displaySize();
    c.overlay = overlay;
    const Size pixels = video.pixelSize();
    if (c.moviePath.isEmpty())
        return Result::failure(
            exportError(ErrorCode::UnreadableMovie, QStringLiteral("There is no movie.")));
    // Written as negated comparisons so that NaN fails as well; a positive pixel width also keeps
    // the division below defined.
    if (!(pixels.width > 0) || !(c.displaySize.width > 0) || !(c.displaySize.height > 0))
        return Result::failure(exportError(ErrorCode::UnusableSize,
                                           QStringLiteral("The movie has no size to export.")));
    // For example, a 1920-pixel movie shown 960 points wide gives a scale of 0.5.
    c.scale = c.displaySize.width / pixels.width;
    // Negative, NaN and infinite durations, and any over 10000 frames, are refused here, before
    // any decoding starts.
    if (!std::isfinite(c.duration) || c.duration < 0 || frameCount(c.duration) > kMaxFrames)
        return Result::failure(exportError(
            ErrorCode::TooLong, QStringLiteral("The movie is too long to export as a GIF.")));

    // Rounded to whole pixels: a 99.6 by 50.4 crop renders as 100 by 50.
    const double width = std::round(c.cropRect.width());
    const double height = std::round(c.cropRect.height());
    // Frames larger than the movie reader would decode are refused too: the movie cannot be
    // that large, so such a crop rectangle is damage.
    if (!(width >= 1 && height >= 1) || !std::isfinite(c.cropRect.x()) ||
        !std::isfinite(c.cropRect.y()) ||
        !MovieReader::isDecodableSize(QSize(int(std::min(width, 1e9)), int(std::min(height, 1e9)))))
        return Result::failure(exportError(
            ErrorCode::UnusableSize, QStringLiteral("The crop rectangle has no usable size.")));
    c.renderSize = QSize(int(width), int(height));
    return Result::value(std::move(c));
}

QImage VideoExporter::composeFrame(const QImage& moviePicture, const Composition& c)
{
    // Opaque from the start: the parts of the frame the movie does not cover stay black.
    QImage frame(c.renderSize, QImage::Format_RGB32);
    // A null image here means the allocation failed; the frame generator reports it as out of
    // memory.
    if (frame.isNull())
        return frame;
    frame.fill(Qt::black);
    QPainter painter(&frame);
    // The crop rectangle is in y-up display points; the movie's pictures are top-down. In the
    // movie scaled to display points, the cut starts (displayHeight − y − height) from the top.
    const Rect& crop = c.cropRect;
    // The translate comes before the scale, so the offset is in display points while the picture
    // is drawn in movie pixels. For example, a display height of 600 with crop y = 100 and height
    // 200 starts the cut 300 points from the top.
    painter.translate(-crop.x(), -(c.displaySize.height - crop.y() - crop.height()));
    painter.scale(c.scale, c.scale);
    // Smoothing is used only when the movie is resampled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, c.scale != 1.0);
    painter.drawImage(QPointF(0, 0), moviePicture);
    // The overlay is drawn in frame pixels, free of the crop offset and the scale.
    painter.resetTransform();
    if (!c.overlay.isNull()) {
        const QRectF whole(QPointF(0, 0), QSizeF(c.renderSize));
        painter.setRenderHint(QPainter::SmoothPixmapTransform,
                              c.overlay.pixels().size() != c.renderSize);
        painter.drawImage(whole, c.overlay.pixels());
    }
    return frame;
}

Signal<QImage> VideoExporter::generateFramesFromComposition(const Composition& composition)
{
    // The signal is cold: each subscription opens the movie and decodes it again, from its own
    // copy of the composition.
    return Signal<QImage>([c = composition](const Subscriber<QImage>& out) {
        // A reader of our own: the Video's belongs to the main thread.
        auto reader = MovieReader::open(c.moviePath);
        if (!reader) {
            out.sendError(exportError(ErrorCode::UnreadableMovie, reader.error()));
            return;
        }
        const std::vector<double> times = sampleTimes(c.duration);
        for (size_t i = 0; i < times.size(); ++i) {
            // Checked before each decode, so a disposal stops the work within one frame.
            if (out.isDisposed()) {
                Log::debug(logs::category, QStringLiteral("GIF export: stopped after %1 of %2 "
                                                          "frames.")
                                               .arg(i)
                                               .arg(times.size()));
                return;
            }
            auto picture = reader.value()->frameAt(times[i]);
            if (!picture) {
                out.sendError(exportError(ErrorCode::UnreadableFrame, picture.error()));
                return;
            }
            QImage frame = composeFrame(picture.value(), c);
            if (frame.isNull()) {
                out.sendError(exportError(ErrorCode::UnusableSize,
                                          QStringLiteral("Out of memory for a GIF frame.")));
                return;
            }
            out.sendNext(frame);
        }
        out.sendCompleted();
    });
}

Signal<QByteArray> VideoExporter::GIFDataWithFrames(const Signal<QImage>& frames,
                                                    double framesPerSecond)
{
    return Signal<QByteArray>([frames, framesPerSecond](const Subscriber<QByteArray>& out) {
        // One Encoding per subscription, shared by the three callbacks and, weakly, by the
        // cleanup.
        auto encoding = std::make_shared<Encoding>(GifWriter::delayForRate(framesPerSecond));
        // Held weakly so the cleanup does not keep the encoder alive; a disposal from another
        // thread only cancels it and never waits.
        out.disposable().addCleanup([weak = std::weak_ptr<Encoding>(encoding)] {
            if (auto e = weak.lock())
                e->cancel();
        });
        Disposable upstream;
        // Added before subscribing, so disposing `out` also disposes the frames' subscription,
        // which stops the decoding.
        out.disposable().add(upstream);
        frames.subscribe(
            Observer<QImage>{
                [out, encoding](const QImage& frame) {
                    GifWriter* writer = encoding->writerFor(frame.size());
                    // Returns when the encoding is cancelled, when the frame was added, or when no
                    // one listens any more; only a real encoder failure while subscribed reports
                    // an error.
                    if (!writer || writer->addFrame(imageWithoutAlpha(frame)) || out.isDisposed())
                        return;
                    logEncoderFailure(writer->error());
                    out.sendError(gifFinalizeError());
                },
                [out, encoding](const Error& error) {
                    // The partial GIF is thrown away before the frames' error is passed on.
                    encoding->cancel();
                    out.sendError(error);
                },
                [out, encoding] {
                    GifWriter* writer = encoding->writer();
                    Error why;
                    std::optional<QByteArray> data =
                        writer ? writer->finish(&why) : std::optional<QByteArray>();
                    if (!data) {
                        logEncoderFailure(writer ? std::optional<Error>(why) : std::nullopt);
                        out.sendError(gifFinalizeError());
                        return;
                    }
                    // A single value, the whole GIF, followed by completion.
                    out.sendNext(*data);
                    out.sendCompleted();
                }},
            upstream);
    });
}

Signal<QByteArray> VideoExporter::GIFDataForVideo(const Video& video, const Picture& overlay)
{
    // A composition failure is passed through unchanged; on success, its frames are fed to the
    // encoder at 10 frames a second.
    return compositionAndVideoCompositionForVideo(video, overlay)
        .flattenMap([](const Composition& composition) {
            return GIFDataWithFrames(generateFramesFromComposition(composition), kFramesPerSecond);
        });
}

QImage VideoExporter::imageWithoutAlpha(const QImage& frame)
{
    // Already opaque 32-bit, so returned without a copy being drawn.
    if (frame.format() == QImage::Format_RGB32)
        return frame;
    // Premultiplied colours read as opaque are the picture laid over black, which is what a
    // 32-bit bitmap with the alpha first and premultiplied gives once its alpha is ignored.
    QImage opaque(frame.size(), QImage::Format_RGB32);
    // A null result means the allocation failed, and the caller treats it as such.
    if (opaque.isNull())
        return opaque;
    opaque.fill(Qt::black);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, frame);
    return opaque;
}

} // namespace scrivlet
