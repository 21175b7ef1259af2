// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/gif/GifWriter.h"

#include "platform/formats/gif/DecodedGif.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace scrivlet;
using test::DecodedGif;
using test::decodeGif;

namespace {

QImage solid(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// Writes `frames` and answers the file, failing the test if the writer does.
QByteArray writeGif(const std::vector<QImage>& frames, int delay = 10, int threads = 0)
{
    // Delay is in hundredths of a second, so 10 means 100 ms. threads = 0 is passed through as the
    // writer's default.
    GifWriter writer(frames.front().size(), delay, threads);
    for (const QImage& f : frames)
        EXPECT_TRUE(writer.addFrame(f));
    Error error;
    // finish answers the file or nullopt with `error` filled. A failure gives an empty array,
    // which decodeGif then reports as not ok.
    std::optional<QByteArray> bytes = writer.finish(&error);
    EXPECT_TRUE(bytes) << error.description.toStdString();
    return bytes.value_or(QByteArray());
}

// Worst single-channel difference, as in the quantiser tests.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Peak signal-to-noise ratio of `b` against `a`, in decibels.
double psnr(const QImage& a, const QImage& b)
{
    double squares = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                squares += d * d;
        }
    // Mean squared error over all three channels of every pixel. A bound of 30 dB means an MSE of
    // 65025 / 1000 = 65, about 8 levels RMS. Identical images divide by zero, giving infinity,
    // which passes.
    return 10 * std::log10(255.0 * 255.0 / (squares / (3.0 * a.width() * a.height())));
}

} // namespace

TEST(GifWriterTest, WritesALoopingGif89aWithADelayOnEveryFrame)
{
    const QSize size(8, 6);
    const QByteArray bytes =
        writeGif({solid(size, Qt::red), solid(size, Qt::green), solid(size, Qt::blue)}, 10);
    const DecodedGif gif = decodeGif(bytes);
    ASSERT_TRUE(gif.ok) << gif.error.toStdString();
    // The first six bytes of the file, taken before giflib reads it.
    EXPECT_EQ(gif.signature, "GIF89a");
    EXPECT_EQ(gif.screen, size);
    // Each frame carries its own colour table instead of one shared table.
    EXPECT_FALSE(gif.hasGlobalColours);
    // A NETSCAPE2.0 count of 0 means loop forever.
    EXPECT_EQ(gif.loopCount, 0);
    ASSERT_EQ(gif.frames.size(), 3u);
    const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (size_t i = 0; i < gif.frames.size(); ++i) {
        const DecodedGif::Frame& f = gif.frames[i];
        SCOPED_TRACE(i);
        EXPECT_TRUE(f.hasControlBlock);
        EXPECT_EQ(f.delay, 10);
        EXPECT_EQ(f.disposal, DISPOSE_DO_NOT);
        EXPECT_EQ(f.transparentIndex, NO_TRANSPARENT_COLOR);
        EXPECT_EQ(f.rect, QRect(QPoint(0, 0), size));
        // A GIF colour table has at least two entries, even for a single colour.
        EXPECT_GE(f.localColours, 2);
        EXPECT_EQ(f.image.pixel(0, 0), expected[i]);
        EXPECT_EQ(f.image.pixel(7, 5), expected[i]);
    }
}

TEST(GifWriterTest, KeepsTheOrderOfManyFramesQuantisedAtOnce)
{
    // Frames of different sizes of work (a busy frame every third one) finish out of order on
    // the threads; the file must still hold them in the order added.
    std::vector<QImage> frames;
    std::vector<QRgb> marks;
    for (int i = 0; i < 40; ++i) {
        QImage frame = solid(QSize(48, 32), QColor::fromHsv((i * 37) % 360, 255, 255));
        // Rows 8 and up get a busy pattern in every third frame. Row 0 keeps the frame's own hue,
        // so pixel (0, 0) identifies which frame landed where.
        if (i % 3 == 0) {
            for (int y = 8; y < 32; ++y)
                for (int x = 0; x < 48; ++x)
                    frame.setPixel(x, y, qRgb(x * 5, y * 7, (x * y) % 256));
        }
        marks.push_back(frame.pixel(0, 0));
        frames.push_back(frame);
    }
    // Four worker threads and a delay of 4 hundredths.
    const DecodedGif gif = decodeGif(writeGif(frames, 4, 4));
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_LE(distance(gif.frames[i].image.pixel(0, 0), marks[i]), 1) << "frame " << i;
        EXPECT_EQ(gif.frames[i].delay, 4);
    }
}

TEST(GifWriterTest, LaysTransparentPartsOverBlack)
{
    QImage frame(4, 2, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    frame.setPixel(0, 0, qRgba(255, 255, 255, 255));
    // Alpha 128 over black gives 200 × 128 / 255 ≈ 100, 100 × 128 / 255 ≈ 50 and 50 × 128 / 255 ≈
    // 25, hence (100, 50, 25) below.
    frame.setPixel(1, 0, qRgba(200, 100, 50, 128));
    const DecodedGif gif = decodeGif(writeGif({frame}));
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), 1u);
    const QImage& out = gif.frames[0].image;
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_LE(distance(out.pixel(1, 0), qRgb(100, 50, 25)), 1);
    // Fully transparent pixels come out black.
    EXPECT_EQ(out.pixel(3, 1), qRgb(0, 0, 0));
}

TEST(GifWriterTest, WritesAFrameWithMoreColoursThanAPaletteHolds)
{
    // 64 × 64 distinct colours cannot reach the asked-for quality in 256; the frame still
    // comes out, close to the picture.
    QImage frame(256, 64, QImage::Format_RGB32);
    // Red is x and green is 4y, so all 256 × 64 = 16384 pixels differ, far more than one table's
    // 256 entries.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            frame.setPixel(x, y, qRgb(x, y * 4, (x + y * 4) / 2));
    const DecodedGif gif = decodeGif(writeGif({frame}));
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_LE(gif.frames[0].localColours, 256);
    EXPECT_GT(psnr(frame, gif.frames[0].image), 30.0);
}

TEST(GifWriterTest, UsesTheSmallestColourTableThatHoldsThePalette)
{
    // One colour fits the smallest table of two entries.
    const DecodedGif gif = decodeGif(writeGif({solid(QSize(4, 4), Qt::yellow)}));
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), 1u);
    EXPECT_EQ(gif.frames[0].localColours, 2);
}

// ---- Later frames: only what changed ----

// A still page with a few flat colours and a small box that moves, the way a screen recording
// looks; the last two frames are the same picture.
std::vector<QImage> screenFrames()
{
    std::vector<QImage> frames;
    // Top-left corners of the 6 × 6 box; the last two are equal, so the final frame repeats the
    // one before.
    const QPoint box[] = {{4, 20}, {10, 21}, {16, 22}, {22, 22}, {22, 22}};
    for (const QPoint& at : box) {
        QImage frame = solid(QSize(48, 32), QColor(232, 232, 232));
        QPainter p(&frame);
        // The still parts of the page, the same in every frame.
        p.fillRect(QRect(2, 2, 30, 4), QColor(40, 40, 40));
        p.fillRect(QRect(2, 8, 22, 4), QColor(40, 40, 40));
        p.fillRect(QRect(36, 2, 10, 10), QColor(220, 60, 30));
        p.fillRect(QRect(at, QSize(6, 6)), QColor(48, 112, 224));
        p.end();
        frames.push_back(frame);
    }
    return frames;
}

int largestDistance(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            largest = std::max(largest, distance(a.pixel(x, y), b.pixel(x, y)));
    return largest;
}

TEST(GifWriterTest, LaterFramesHoldOnlyTheChangedRectangleOverTheFramesBefore)
{
    const std::vector<QImage> frames = screenFrames();
    const DecodedGif gif = decodeGif(writeGif(frames));
    ASSERT_TRUE(gif.ok) << gif.error.toStdString();
    ASSERT_EQ(gif.frames.size(), frames.size());

    const DecodedGif::Frame& first = gif.frames[0];
    // The first frame covers the whole screen with no transparent entry, since nothing is drawn
    // before it.
    EXPECT_EQ(first.rect, QRect(0, 0, 48, 32));
    EXPECT_EQ(first.transparentIndex, NO_TRANSPARENT_COLOR);
    // From the old box to the new one. A diagonal step leaves two corners of the rectangle as
    // they were, transparent; a step by the box's own width changes every pixel in it.
    const QRect moved[] = {QRect(4, 20, 12, 7), QRect(10, 21, 12, 7), QRect(16, 22, 12, 6)};
    // The step from (16, 22) to (22, 22) is six pixels, the box's width, so every pixel of the 12
    // × 6 union changes.
    const bool keepsPixels[] = {true, true, false};
    for (size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gif.frames[i].rect, moved[i - 1]);
        EXPECT_EQ(gif.frames[i].transparentIndex != NO_TRANSPARENT_COLOR, keepsPixels[i - 1]);
    }
    // Nothing changed: one transparent pixel that keeps the frame's time.
    EXPECT_EQ(gif.frames[4].rect.size(), QSize(1, 1));
    EXPECT_NE(gif.frames[4].transparentIndex, NO_TRANSPARENT_COLOR);
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gif.frames[i].disposal, DISPOSE_DO_NOT);
        EXPECT_EQ(gif.frames[i].delay, 10);
        // After compositing over the frames before, every frame shows its source picture within
        // one level.
        EXPECT_LE(largestDistance(gif.frames[i].image, frames[i]), 1);
    }
}

TEST(GifWriterTest, QtShowsTheSameFramesAsTheMovie)
{
    // A second, independent reader: Qt's own GIF decoder, drawing each frame as a viewer does.
    const std::vector<QImage> frames = screenFrames();
    QByteArray bytes = writeGif(frames);
    QBuffer buffer(&bytes);
    // QImageReader composes each partial frame over the earlier ones itself.
    QImageReader reader(&buffer, "gif");
    ASSERT_TRUE(reader.canRead());
    EXPECT_EQ(reader.imageCount(), int(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        // Converted to RGB32 so pixel() compares the same way as for the source frames.
        const QImage shown = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(shown.isNull()) << reader.errorString().toStdString();
        ASSERT_EQ(shown.size(), frames[i].size());
        EXPECT_LE(largestDistance(shown, frames[i]), 1);
        // Qt answers delays in milliseconds: 10 hundredths gives 100.
        EXPECT_EQ(reader.nextImageDelay(), 100);
    }
}

TEST(GifWriterTest, AChangeWithinTheShimmerOfAMovieKeepsThePictureShown)
{
    QImage still = solid(QSize(8, 8), QColor(100, 150, 200));
    QImage shimmer = still.copy();
    // The pixel moves by (+2, −1, −2), which the writer treats as no change.
    shimmer.setPixel(3, 3, qRgb(102, 149, 198));
    const DecodedGif gif = decodeGif(writeGif({still, shimmer}));
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), 2u);
    // So the second frame is a 1 × 1 placeholder, and the pixel keeps the first frame's colour.
    EXPECT_EQ(gif.frames[1].rect.size(), QSize(1, 1));
    EXPECT_EQ(gif.frames[1].image.pixel(3, 3), gif.frames[0].image.pixel(3, 3));
}

TEST(GifWriterTest, FullMotionFramesStayCloseToThePicture)
{
    // Every pixel changes from one frame to the next, as in a film: the later frames take the
    // quick palette search and must still show the pictures closely.
    std::vector<QImage> frames;
    for (int i = 0; i < 3; ++i) {
        // The per-frame offsets i × 40, i × 30 and i × 50 shift all three channels, so no pixel
        // keeps its colour between frames.
        QImage frame(96, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x)
                frame.setPixel(
                    x, y,
                    qRgb((x * 2 + i * 40) % 256, (y * 4 + i * 30) % 256, (x + y + i * 50) % 256));
        frames.push_back(frame);
    }
    const DecodedGif gif = decodeGif(writeGif(frames));
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        // A full change means the whole screen is written again.
        EXPECT_EQ(gif.frames[i].rect, QRect(0, 0, 96, 64));
        EXPECT_GT(psnr(frames[i], gif.frames[i].image), 30.0);
    }
}

struct DelayCase {
    double framesPerSecond;
    int delay;
};

class GifDelayTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(GifDelayTest, RoundsToTheNearestHundredth)
{
    // The delay is 100 / fps hundredths rounded. 15 fps gives 6.67, so 7; 8 fps gives 12.5, so 13.
    // 0.001 fps would be 100000, clamped to 65535. Zero, negative and NaN rates give 1.
    EXPECT_EQ(GifWriter::delayForRate(GetParam().framesPerSecond), GetParam().delay);
}

INSTANTIATE_TEST_SUITE_P(Rates, GifDelayTest,
                         ::testing::Values(DelayCase{10, 10}, DelayCase{25, 4}, DelayCase{30, 3},
                                           DelayCase{15, 7}, DelayCase{8, 13}, DelayCase{200, 1},
                                           DelayCase{0.001, 65535}, DelayCase{0, 1},
                                           DelayCase{-5, 1}, DelayCase{std::nan(""), 1}));

// ---- Failures: nothing comes out ----

TEST(GifWriterTest, WithoutFramesFails)
{
    // A writer given no frames reports NoFrames in its own error domain.
    GifWriter writer(QSize(4, 4), 10);
    Error error;
    EXPECT_FALSE(writer.finish(&error));
    EXPECT_EQ(error.domain, GifWriter::errorDomain);
    EXPECT_EQ(error.code, int(GifWriter::ErrorCode::NoFrames));
}

TEST(GifWriterTest, AFrameOfAnotherSizeFailsTheWholeGif)
{
    GifWriter writer(QSize(4, 4), 10);
    EXPECT_TRUE(writer.addFrame(solid(QSize(4, 4), Qt::red)));
    // One wrong size spoils the writer: after it, even a frame of the right size is refused.
    EXPECT_FALSE(writer.addFrame(solid(QSize(5, 4), Qt::red)));
    EXPECT_FALSE(writer.addFrame(solid(QSize(4, 4), Qt::red)));
    Error error;
    EXPECT_FALSE(writer.finish(&error));
    // finish reports the first failure, the size mismatch, not that later frames were refused.
    EXPECT_EQ(error.code, int(GifWriter::ErrorCode::FrameSizeMismatch));
}

TEST(GifWriterTest, RefusesSizesAGifCannotHave)
{
    // Zero width, negative height, and one past kMaxSide.
    for (QSize size : {QSize(0, 4), QSize(4, -1), QSize(GifWriter::kMaxSide + 1, 1)}) {
        GifWriter writer(size, 10);
        // The frame is at least 1 × 1, so the refusal comes from the writer's size, not from an
        // empty image.
        EXPECT_FALSE(writer.addFrame(solid(size.expandedTo(QSize(1, 1)), Qt::red)));
        Error error;
        EXPECT_FALSE(writer.finish(&error));
        EXPECT_EQ(error.code, int(GifWriter::ErrorCode::UnusableSize));
    }
}

TEST(GifWriterTest, CancelDiscardsTheOutput)
{
    GifWriter writer(QSize(16, 16), 10, 2);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(writer.addFrame(solid(QSize(16, 16), QColor::fromHsv(i * 50, 255, 255))));
    // From another thread, as a disposal would.
    std::thread([&writer] { writer.cancel(); }).join();
    // After cancel, no more frames are taken.
    EXPECT_FALSE(writer.addFrame(solid(QSize(16, 16), Qt::red)));
    Error error;
    EXPECT_FALSE(writer.finish(&error));
    EXPECT_EQ(error.code, int(GifWriter::ErrorCode::Cancelled));
    // error() keeps the same Error that finish wrote.
    EXPECT_EQ(writer.error(), error);
}

TEST(GifWriterTest, FinishesOnlyOnce)
{
    GifWriter writer(QSize(2, 2), 10);
    ASSERT_TRUE(writer.addFrame(solid(QSize(2, 2), Qt::red)));
    // The first finish yields the file.
    ASSERT_TRUE(writer.finish());
    EXPECT_FALSE(writer.addFrame(solid(QSize(2, 2), Qt::red)));
    // After finishing, the writer takes no frames and a second finish answers nothing.
    EXPECT_FALSE(writer.finish());
}
