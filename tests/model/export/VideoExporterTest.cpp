// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/VideoExporter.h"

#include "model/ModelConstants.h"
#include "model/content/Video.h"
#include "model/export/CodedMovie.h"
#include "platform/base/concurrency/WorkerPool.h"
#include "platform/formats/gif/DecodedGif.h"
#include "platform/formats/gif/GifWriter.h"
#include "platform/formats/media/MovieReader.h"
#include "platform/formats/media/PixelDensityMetadata.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TestMovie.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using namespace scrivlet;
using test::DecodedGif;

namespace {

// The cell grid of the position-coded movies: 4 × 4 cells, each its own colour.
constexpr int kColumns = 4;
constexpr int kRows = 4;

// Red steps by column and green by row, 60 levels apart (30, 90, 150, 210), with blue fixed at
// 160. So cell (1, 2) is (90, 150, 160), and neighbouring cells differ far more than the 2 levels
// the placement checks allow.
QRgb cellColour(int column, int row)
{
    return qRgb(30 + column * 60, 30 + row * 60, 160);
}

// A movie picture of `size` pixels cut into the cell grid (rows counted from the top).
QImage cellPicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    // The cell size uses integer division. The sizes used here (64 × 48, 128 × 96) divide by 4, so
    // x / w and y / h stay within 0-3 and each cell is exactly w × h pixels, for example 16 × 12
    // at 64 × 48.
    const int w = size.width() / kColumns;
    const int h = size.height() / kRows;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, cellColour(x / w, y / h));
    return picture;
}

// Frame i of the time-coded movies: one colour per frame, far apart from its neighbours.
QRgb timeColour(int frame)
{
    // Each frame steps by 53, -29 and 97, wrapped at 256. Frame 0 is (0, 255, 0), frame 1 is (53,
    // 226, 97) and frame 2 is (106, 197, 194), so adjacent frames are tens of levels apart while
    // the sampling check allows only 1.
    return qRgb((frame * 53) % 256, 255 - (frame * 29) % 256, (frame * 97) % 256);
}

// Takes the largest gap over red, green and blue; alpha is left out, so only the visible colour is
// compared.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// What one subscription produced.
struct Outcome {
    // Holds the last value sent, since each call of the value callback overwrites it.
    std::optional<QByteArray> data;
    std::optional<Error> error;
    bool completed = false;
};

class VideoExporterTest : public ::testing::Test {
public:
    void SetUp() override { test::quietFfmpeg(); }

    // Writes each movie under a fresh name in the temporary directory (movie0.mov, movie1.mov, …),
    // so several movies in one test never clash. A write failure is reported, but the path is
    // still returned and the test goes on with it. Density metadata is added to the finished file
    // only when it is given.
    QString movie(QSize size, int frames, int fps, const std::function<QImage(int)>& picture,
                  std::optional<PixelDensity> density = std::nullopt)
    {
        const QString path = m_dir.filePath(QStringLiteral("movie%1.mov").arg(m_movies++));
        const QString failure = test::writeMovie(path, size, frames, fps, picture);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        if (density) {
            EXPECT_TRUE(PixelDensityMetadata::write(path, *density).ok());
        }
        return path;
    }
    QString timeCodedMovie(int frames, int fps)
    {
        // Makes 16 × 16 pixels with each frame one flat colour, so any pixel tells which frame it
        // is.
        return movie(QSize(16, 16), frames, fps, [](int i) {
            QImage picture(16, 16, QImage::Format_RGB32);
            picture.fill(timeColour(i));
            return picture;
        });
    }
    QString cellMovie(QSize size, std::optional<PixelDensity> density = std::nullopt)
    {
        // Five identical frames at 10 frames a second make half a second, which the export samples
        // into five GIF frames.
        return movie(
            size, 5, 10, [size](int) { return cellPicture(size); }, density);
    }
    std::unique_ptr<Video> open(const QString& path)
    {
        // The Video reads its settings from m_settings, so a key a test changes there, such as
        // disableAutoScaling, changes how this Video is exported. On failure nullptr is returned,
        // which callers stop on with ASSERT_TRUE.
        auto video = Video::fromFile(path, &m_settings);
        EXPECT_TRUE(video.ok()) << video.error().toStdString();
        return video ? std::move(video.value()) : nullptr;
    }

    // Reads the outcome as soon as subscribe returns, so it sees only what the signal sends during
    // that call. The test that moves the work to another thread therefore subscribes by hand. A
    // handle lets a test dispose of the subscription midway.
    static Outcome collect(const Signal<QByteArray>& signal, const Disposable& handle = {})
    {
        Outcome o;
        signal.subscribe(Observer<QByteArray>{[&](const QByteArray& d) { o.data = d; },
                                              [&](const Error& e) { o.error = e; },
                                              [&] { o.completed = true; }},
                         handle);
        return o;
    }
    static DecodedGif exportGif(const Video& video, const Picture& overlay = {})
    {
        const Outcome o = collect(VideoExporter::GIFDataForVideo(video, overlay));
        // gtest evaluates the streamed message only when the expectation fails, so o.error is
        // dereferenced only when it holds an error.
        EXPECT_FALSE(o.error) << o.error->description.toStdString();
        EXPECT_TRUE(o.completed);
        // With no data, an empty array is decoded, so the callers' checks on the decoded GIF still
        // run.
        return test::decodeGif(o.data.value_or(QByteArray()));
    }

    // Must stay declared before m_settings. Members are built in declaration order, so the
    // directory exists when the settings path inside it is formed.
    QTemporaryDir m_dir;
    // Each test gets a settings file of its own inside the temporary directory, so keys set in one
    // test do not reach another.
    UserDefaults m_settings{m_dir.filePath(QStringLiteral("defaults.plist"))};
    int m_movies = 0;
};

} // namespace

// ---- Frame count and sample times ----

struct CountCase {
    double seconds;
    int frames;
};

class VideoExporterCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(VideoExporterCountTest, TenthsRoundedHalfAwayFromZeroAtLeastOne)
{
    // Tenths of the duration are rounded half away from zero, with at least one. 2.35 s is 23.5
    // tenths, giving 24; 0.25 s gives 3; 0.04 s is 0.4 tenths, rounding to 0, so 1; 0 s also gives
    // 1. Sample time i is compared exactly with i / 10 s.
    EXPECT_EQ(VideoExporter::frameCount(GetParam().seconds), GetParam().frames);
    const std::vector<double> times = VideoExporter::sampleTimes(GetParam().seconds);
    ASSERT_EQ(times.size(), size_t(GetParam().frames));
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(times[i], double(i) / 10.0);
}

INSTANTIATE_TEST_SUITE_P(Durations, VideoExporterCountTest,
                         ::testing::Values(CountCase{3.0, 30}, CountCase{2.35, 24},
                                           CountCase{0.04, 1}, CountCase{0.25, 3},
                                           CountCase{0.65, 7}, CountCase{0.15, 2}, CountCase{0, 1},
                                           CountCase{10.0, 100}));

TEST(VideoExporterLimitTest, AMovieBeyondTheFrameLimitIsCountedAsTooLong)
{
    // 1000 s is exactly the limit. One more tenth gives kMaxFrames + 1, the count that marks a
    // movie as too long, and an enormous duration is held at that same value.
    EXPECT_EQ(VideoExporter::frameCount(1000.0), VideoExporter::kMaxFrames);
    EXPECT_EQ(VideoExporter::frameCount(1000.1), VideoExporter::kMaxFrames + 1);
    EXPECT_EQ(VideoExporter::frameCount(1e300), VideoExporter::kMaxFrames + 1);
    // sampleTimes never lists more than kMaxFrames times, and a NaN duration counts as one frame.
    EXPECT_EQ(VideoExporter::sampleTimes(1e300).size(), size_t(VideoExporter::kMaxFrames));
    EXPECT_EQ(VideoExporter::frameCount(std::nan("")), 1);
}

// Movies at 20 frames a second, every frame its own colour: GIF frame i must show movie frame
// 2i (the one on screen at i/10 s), in order.
struct SamplingCase {
    const char* name;
    int movieFrames;
    int fps;
    int gifFrames;
};

void PrintTo(const SamplingCase& c, std::ostream* os)
{
    *os << c.name;
}

class VideoExporterSamplingTest : public VideoExporterTest,
                                  public ::testing::WithParamInterface<SamplingCase> {};

TEST_P(VideoExporterSamplingTest, ShowsThePictureOnScreenAtEachTenth)
{
    const SamplingCase& c = GetParam();
    auto video = open(timeCodedMovie(c.movieFrames, c.fps));
    ASSERT_TRUE(video);
    const DecodedGif gif = exportGif(*video);
    ASSERT_TRUE(gif.ok) << gif.error.toStdString();
    ASSERT_EQ(gif.frames.size(), size_t(c.gifFrames));
    for (int i = 0; i < c.gifFrames; ++i) {
        // The movie frame on screen at i / 10 s is i × fps / 10, held at the last frame. In
        // AQuarter (5 frames at 20 fps, 0.25 s, so 3 GIF frames), GIF frame 2 shows movie frame 4.
        // In TwoPointThreeFive, GIF frame 23 shows frame 46, the last of 47.
        const int shown = std::min(i * c.fps / 10, c.movieFrames - 1);
        EXPECT_LE(distance(gif.frames[size_t(i)].image.pixel(8, 8), timeColour(shown)), 1)
            << "GIF frame " << i << " should show movie frame " << shown;
    }
}

// Each movie's length, frames over fps, is one of the count cases' durations: 3, 2.35, 0.04 and
// 0.25 s.
INSTANTIATE_TEST_SUITE_P(Movies, VideoExporterSamplingTest,
                         ::testing::Values(SamplingCase{"ThreeSeconds", 60, 20, 30},
                                           SamplingCase{"TwoPointThreeFive", 47, 20, 24},
                                           SamplingCase{"OneTwentyFifth", 1, 25, 1},
                                           SamplingCase{"AQuarter", 5, 20, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The GIF ----

TEST_F(VideoExporterTest, LoopsForeverWithATenthOfASecondPerFrame)
{
    auto video = open(timeCodedMovie(10, 10));
    ASSERT_TRUE(video);
    const DecodedGif gif = exportGif(*video);
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.signature, "GIF89a");
    // A GIF loop count of 0 means repeat forever, and a delay of 10 hundredths of a second is one
    // tenth. 10 frames at 10 fps make one second, so 10 GIF frames, each covering the whole 16 ×
    // 16 screen with no transparent colour.
    EXPECT_EQ(gif.loopCount, 0);
    EXPECT_EQ(gif.screen, QSize(16, 16));
    ASSERT_EQ(gif.frames.size(), 10u);
    for (const DecodedGif::Frame& f : gif.frames) {
        EXPECT_TRUE(f.hasControlBlock);
        EXPECT_EQ(f.delay, 10);
        EXPECT_EQ(f.transparentIndex, NO_TRANSPARENT_COLOR);
        EXPECT_EQ(f.rect, QRect(0, 0, 16, 16));
    }
}

TEST_F(VideoExporterTest, EachSubscriptionMakesTheGifAgain)
{
    auto video = open(timeCodedMovie(4, 10));
    ASSERT_TRUE(video);
    const Signal<QByteArray> gif = VideoExporter::GIFDataForVideo(*video, {});
    const Outcome first = collect(gif);
    // The movie changes between the two: the second subscription reads it afresh.
    ASSERT_TRUE(QFile::remove(video->asset()->path()));
    const Outcome second = collect(gif);
    ASSERT_TRUE(first.data);
    EXPECT_TRUE(first.completed);
    EXPECT_EQ(test::decodeGif(*first.data).frames.size(), 4u);
    // The second subscription fails with UnreadableMovie after the file is gone, which shows the
    // first result is not kept and replayed.
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->code, int(VideoExporter::ErrorCode::UnreadableMovie));
}

TEST_F(VideoExporterTest, RunsOnTheWorkerPoolAndDeliversOnTheMainThread)
{
    auto video = open(timeCodedMovie(6, 10));
    ASSERT_TRUE(video);
    WorkerPool pool;
    Outcome o;
    QThread* deliveredOn = nullptr;
    VideoExporter::GIFDataForVideo(*video, {})
        .subscribeOn(pool)
        .deliverOnMainThread()
        .subscribe([&](const QByteArray& data) { o.data = data; },
                   [&](const Error& e) { o.error = e; },
                   [&] {
                       o.completed = true;
                       deliveredOn = QThread::currentThread();
                   });
    // The export has finished on the pool, yet completion has not arrived. Delivery is posted to
    // the main thread's event queue, and only sendPostedEvents, called on the test's own thread,
    // runs it.
    pool.waitForDone();
    EXPECT_FALSE(o.completed);
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(o.completed);
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(test::decodeGif(o.data.value_or(QByteArray())).frames.size(), 6u);
}

// ---- Crop placement and overlay ----

// The same 64 × 48-point movie of 4 × 4 cells, once at one pixel per point and once at two
// (scaled by 0.5 before the cut). The crop rectangle (16, 0, 32, 24) in y-up points is the
// lower middle of the movie: columns 1-2 and, counted from the top, rows 2-3.
struct PlacementCase {
    const char* name;
    QSize moviePixels;
    std::optional<PixelDensity> density;
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.name;
}

class VideoExporterPlacementTest : public VideoExporterTest,
                                   public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(VideoExporterPlacementTest, ShowsTheCropRegionWithTheOverlayOnTop)
{
    // Both cases must come out at 64 × 48 points, the second through density metadata on a 128 ×
    // 96 movie, so one set of expected pixels serves both.
    auto video = open(cellMovie(GetParam().moviePixels, GetParam().density));
    ASSERT_TRUE(video);
    ASSERT_EQ(video->displaySize(), Size(64, 48));
    video->setCropRect(Rect(16, 0, 32, 24));

    // The overlay is the size of the crop rectangle: an opaque white mark at its bottom left and
    // a half-transparent black one at its top right.
    QImage marks(32, 24, QImage::Format_ARGB32_Premultiplied);
    marks.fill(Qt::transparent);
    QPainter painter(&marks);
    // QImage rows run downward, so y 18-23 is the bottom of the overlay and y 0-5 its top.
    painter.fillRect(QRect(0, 18, 8, 6), Qt::white);
    painter.fillRect(QRect(24, 0, 8, 6), QColor(0, 0, 0, 128));
    painter.end();

    const DecodedGif gif = exportGif(*video, Picture::fromPixels(marks));
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(gif.screen, QSize(32, 24));
    ASSERT_EQ(gif.frames.size(), 5u);
    for (const DecodedGif::Frame& f : gif.frames) {
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                // Each cell is 16 × 12 points, and the crop starts at column 1 and, from the top,
                // row 2. For example, overlay pixel (20, 15) expects cell (2, 3).
                QRgb expected = cellColour(1 + x / 16, 2 + y / 12);
                // Opaque white replaces the cell. Black at alpha 128 leaves 127/255 of each
                // channel, so cell (2, 2), which is (150, 150, 160), expects (74, 74, 79).
                if (x < 8 && y >= 18)
                    expected = qRgb(255, 255, 255);
                else if (x >= 24 && y < 6)
                    expected = qRgb(qRed(expected) * 127 / 255, qGreen(expected) * 127 / 255,
                                    qBlue(expected) * 127 / 255);
                // The ASSERT ends the test at the first wrong pixel rather than reporting every
                // pixel of a broken frame.
                ASSERT_LE(distance(f.image.pixel(x, y), expected), 2) << "at " << x << ", " << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Movies, VideoExporterPlacementTest,
                         ::testing::Values(PlacementCase{"OnePixelPerPoint", QSize(64, 48),
                                                         std::nullopt},
                                           PlacementCase{"TwoPixelsPerPoint", QSize(128, 96),
                                                         PixelDensity{64, 48, 128, 96}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoExporterTest, WithoutACropTheFramesAreTheDisplaySize)
{
    auto video = open(cellMovie(QSize(128, 96), PixelDensity{64, 48, 128, 96}));
    ASSERT_TRUE(video);
    // The frames come out at half size, yet the last pixel (63, 47) is still the bottom-right
    // cell, so the whole movie was scaled rather than cut.
    const DecodedGif halved = exportGif(*video);
    ASSERT_TRUE(halved.ok);
    EXPECT_EQ(halved.screen, QSize(64, 48));
    EXPECT_EQ(halved.frames.front().image.pixel(63, 47), cellColour(3, 3));

    // With auto-scaling off the display size is the pixel size and nothing is scaled.
    m_settings.setValue(keys::disableAutoScaling, true);
    // The setting changed after the Video was opened, yet this export comes out at full size, so
    // the size is taken at export time. Pixel (127, 0) is the top-right cell.
    const DecodedGif full = exportGif(*video);
    ASSERT_TRUE(full.ok);
    EXPECT_EQ(full.screen, QSize(128, 96));
    EXPECT_EQ(full.frames.front().image.pixel(127, 0), cellColour(3, 0));
}

TEST_F(VideoExporterTest, AreasTheMovieDoesNotCoverAreBlack)
{
    // A crop reaching past the right edge of the movie.
    auto video = open(cellMovie(QSize(64, 48)));
    ASSERT_TRUE(video);
    // In y-up points this spans x 48-80 and the top half. The movie ends at x 64, so frame columns
    // 0-15 show cell column 3 and columns 16-31 are black.
    video->setCropRect(Rect(48, 24, 32, 24));
    const DecodedGif gif = exportGif(*video);
    ASSERT_TRUE(gif.ok);
    const QImage& frame = gif.frames.front().image;
    EXPECT_EQ(frame.pixel(15, 0), cellColour(3, 0));
    EXPECT_EQ(frame.pixel(16, 0), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(31, 23), qRgb(0, 0, 0));
}

TEST_F(VideoExporterTest, ImageWithoutAlphaLaysTheFrameOverBlack)
{
    QImage frame(2, 1, QImage::Format_ARGB32);
    frame.setPixel(0, 0, qRgba(200, 100, 50, 255));
    frame.setPixel(1, 0, qRgba(200, 100, 50, 128));
    // The pixel with alpha 128 is laid over black: 200 × 128 / 255 ≈ 100, 100 gives 50 and 50
    // gives 25. The opaque pixel keeps its colour.
    const QImage opaque = VideoExporter::imageWithoutAlpha(frame);
    EXPECT_FALSE(opaque.hasAlphaChannel());
    EXPECT_EQ(opaque.pixel(0, 0), qRgb(200, 100, 50));
    EXPECT_LE(distance(opaque.pixel(1, 0), qRgb(100, 50, 25)), 1);
}

// ---- Failures and cancelling ----

TEST_F(VideoExporterTest, ACropWithNoPixelsIsRefusedUpFront)
{
    auto video = open(cellMovie(QSize(64, 48)));
    ASSERT_TRUE(video);
    // The crops are under half a point wide, zero high, and 10^12 points wide; each one is refused
    // with UnusableSize and gives no data.
    for (const Rect& crop : {Rect(0, 0, 0.4, 10), Rect(0, 0, 10, 0), Rect(0, 0, 1e12, 10)}) {
        video->setCropRect(crop);
        const Outcome o = collect(VideoExporter::GIFDataForVideo(*video, {}));
        ASSERT_TRUE(o.error);
        EXPECT_EQ(o.error->domain, VideoExporter::errorDomain);
        EXPECT_EQ(o.error->code, int(VideoExporter::ErrorCode::UnusableSize));
        EXPECT_FALSE(o.data);
    }
}

TEST_F(VideoExporterTest, CancellingStopsTheDecoding)
{
    auto video = open(timeCodedMovie(60, 20));
    ASSERT_TRUE(video);
    std::optional<VideoExporter::Composition> plan;
    // The plan for the whole movie is taken first, so frames can be generated from it directly.
    // The observer keeps the value and ignores error and completion.
    VideoExporter::compositionAndVideoCompositionForVideo(*video, {})
        .subscribe(Observer<VideoExporter::Composition>{[&](const auto& c) { plan = c; }, {}, {}});
    ASSERT_TRUE(plan);

    // The third frame on its way to the encoder disposes of the whole export.
    test::LogCapture log;
    Disposable handle;
    int framesSeen = 0;
    const Signal<QImage> frames =
        VideoExporter::generateFramesFromComposition(*plan).map([&](const QImage& f) {
            // Disposing of the handle that collect subscribed with cancels the whole export while
            // the third frame is passing through.
            if (++framesSeen == 3)
                handle.dispose();
            return f;
        });
    const Outcome o = collect(VideoExporter::GIFDataWithFrames(frames, 10), handle);
    EXPECT_FALSE(o.data);
    EXPECT_FALSE(o.error);
    EXPECT_FALSE(o.completed);
    // 60 frames at 20 fps make 3 s, so 30 GIF frames were planned. Exactly 3 were seen, no result,
    // error or completion arrived, and the log records the stop.
    EXPECT_EQ(framesSeen, 3);
    EXPECT_TRUE(log.contains(QStringLiteral("GIF export: stopped after 3 of 30 frames.")))
        << log.texts().join('\n').toStdString();
}

TEST_F(VideoExporterTest, AMovieThatCannotBeReadGivesNoGif)
{
    const QString path = timeCodedMovie(20, 10);
    auto video = open(path);
    ASSERT_TRUE(video);
    // Cut short after the Video was made: the movie box at its end is gone.
    QFile file(path);
    // The Video was opened from the whole file, so halving the file now leaves the export with a
    // movie it cannot read.
    ASSERT_TRUE(file.resize(file.size() / 2));
    const Outcome o = collect(VideoExporter::GIFDataForVideo(*video, {}));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->domain, VideoExporter::errorDomain);
    EXPECT_EQ(o.error->code, int(VideoExporter::ErrorCode::UnreadableMovie));
    EXPECT_FALSE(o.data);
    EXPECT_FALSE(o.completed);
}

TEST_F(VideoExporterTest, AFrameThatCannotBeDecodedGivesItsErrorAndNoGif)
{
    const QString path = timeCodedMovie(20, 10);
    auto video = open(path);
    ASSERT_TRUE(video);
    // Every coded picture overwritten: the file still opens, no frame decodes.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype mdat = bytes.indexOf("mdat");
    const qsizetype moov = bytes.indexOf("moov");
    ASSERT_GT(mdat, 0);
    ASSERT_GT(moov, mdat);
    // Sets the bytes from just after the "mdat" tag to just before the 4-byte size field of the
    // "moov" box to 0xff. This keeps the box layout intact while the coded pictures become
    // unreadable. The order check above requires the movie box to follow the media data.
    for (qsizetype i = mdat + 4; i < moov - 4; ++i)
        bytes[i] = char(0xff);
    file.seek(0);
    file.write(bytes);
    file.close();

    const Outcome o = collect(VideoExporter::GIFDataForVideo(*video, {}));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->domain, VideoExporter::errorDomain);
    EXPECT_EQ(o.error->code, int(VideoExporter::ErrorCode::UnreadableFrame));
    EXPECT_FALSE(o.data);
}

TEST_F(VideoExporterTest, AFrameErrorAfterSomeFramesDiscardsThePartialGif)
{
    const Error broken{QStringLiteral("Test"), 9, QStringLiteral("frame 3 failed")};
    // Two frames are sent, then the error; the export passes that error on unchanged and produces
    // no data.
    const Signal<QImage> frames([broken](const Subscriber<QImage>& s) {
        for (int i = 0; i < 2; ++i) {
            QImage f(8, 8, QImage::Format_RGB32);
            f.fill(Qt::red);
            s.sendNext(f);
        }
        s.sendError(broken);
    });
    const Outcome o = collect(VideoExporter::GIFDataWithFrames(frames, 10));
    EXPECT_EQ(o.error, broken);
    EXPECT_FALSE(o.data);
}

struct EncoderFailureCase {
    const char* name;
    std::vector<QSize> frameSizes;
};

void PrintTo(const EncoderFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class VideoExporterEncoderTest : public ::testing::TestWithParam<EncoderFailureCase> {};

TEST_P(VideoExporterEncoderTest, FailsWithTheFinalizeError)
{
    const std::vector<QSize> sizes = GetParam().frameSizes;
    // Each case sends frames the encoder cannot finish with: none at all, two sizes, or a side one
    // past GifWriter::kMaxSide. All fail at finalizing with the same error and log at least one
    // line.
    const Signal<QImage> frames([sizes](const Subscriber<QImage>& s) {
        for (QSize size : sizes) {
            QImage f(size, QImage::Format_RGB32);
            f.fill(Qt::blue);
            s.sendNext(f);
        }
        s.sendCompleted();
    });
    test::LogCapture log;
    const Outcome o = VideoExporterTest::collect(VideoExporter::GIFDataWithFrames(frames, 10));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(*o.error, (Error{QStringLiteral("GIFGeneration"), 4,
                               QStringLiteral("failed to finalize image destination")}));
    EXPECT_FALSE(o.data);
    EXPECT_FALSE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoExporterEncoderTest,
    ::testing::Values(EncoderFailureCase{"NoFrames", {}},
                      EncoderFailureCase{"FramesOfTwoSizes", {QSize(8, 8), QSize(9, 8)}},
                      EncoderFailureCase{"TooWideForAGif", {QSize(GifWriter::kMaxSide + 1, 1)}}),
    [](const auto& info) { return std::string(info.param.name); });
