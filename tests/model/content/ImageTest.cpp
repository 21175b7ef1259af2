// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/content/Image.h"

#include "model/ModelConstants.h"
#include "model/content/ImageOperations.h"
#include "platform/base/concurrency/WorkerPool.h"
#include "platform/base/core/NotificationCenter.h"
#include "support/LogCapture.h"
#include "support/ManualPool.h"

#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace scrivlet;
using scrivlet::test::LogCapture;

using scrivlet::test::ManualPool;

namespace {

// A picture of w × h pixels at `ratio` pixels per point whose every pixel is different, so any
// shifted or resampled copy shows.
Picture distinctPicture(int w, int h, double ratio = 1)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Red is the column and green the row, so every pixel differs for pictures up to 256 pixels on
    // a side, which covers every size used here.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));
    // The point size is the pixel size divided by `ratio`, so 40 × 30 pixels at 2 give 20 × 15
    // points.
    return Picture::fromPixels(image, ratio);
}

Picture flatPicture(QSize pixels, Size points, QColor colour)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    // The point size is given outright, so the density is pixels over points: 2880 × 1800 pixels
    // on 1440 × 900 points is 2 pixels per point, which Image reports as 144 PPI.
    return Picture(image, points);
}

// Records announcements of the keys an Image announces and its scale notifications.
struct Recorder {
    // The callbacks capture `this`, so a Recorder must stay where it was built and outlive the
    // changes it counts. Only changes made after it is built are recorded.
    explicit Recorder(Image& image)
    {
        for (const QString& key : {Image::imageKey, Image::scaleKey, keys::hasShadow})
            observations.push_back(
                image.observe(key, [this](const Change& c) { changes.push_back(c); }));
        // Counts only the scale notifications posted by this image, whether or not the scale key
        // is also announced.
        token = NotificationCenter::defaultCenter().observe(
            Image::scaleChangedNotification, &image, [this](const Notification&) { ++posts; });
    }
    int count(const QString& key) const
    {
        // Counts by key, so the order in which announcements arrive does not matter.
        return int(std::count_if(changes.begin(), changes.end(),
                                 [&](const Change& c) { return c.key == key; }));
    }
    std::vector<Change> changes;
    std::vector<Observation> observations;
    NotificationCenter::Token token;
    int posts = 0;
};

// Each Image here sends its pixelation jobs to this pool. The pool holds them until a test calls
// finish with a job's index, so the test decides when results arrive and in what order.
class ImageTest : public testing::Test {
protected:
    ManualPool pool;
};

} // namespace

TEST_F(ImageTest, PpiComesFromPixelsPerPointAndIsLogged)
{
    LogCapture log;
    Image retina(flatPicture({2880, 1800}, {1440, 900}, Qt::gray), &pool);
    // 2880 pixels across 1440 points is 2 pixels per point, and 2 × 72 gives 144.
    EXPECT_DOUBLE_EQ(retina.PPI(), 144);
    Image plain(flatPicture({300, 200}, {300, 200}, Qt::gray), &pool);
    EXPECT_DOUBLE_EQ(plain.PPI(), 72);
    EXPECT_TRUE(log.contains("PPI: 144"));
    EXPECT_TRUE(log.contains("PPI: 72"));
    // The category is checked on the 144 line, which the first Image logs.
    const auto line = std::find_if(log.lines().begin(), log.lines().end(),
                                   [](const LogLine& l) { return l.text == "PPI: 144"; });
    EXPECT_EQ(line->category, logs::category);
}

TEST_F(ImageTest, APictureThatFailedToLoadHasPpi72)
{
    LogCapture log;
    Image image(Picture(), &pool);
    EXPECT_EQ(image.PPI(), 72);
    EXPECT_TRUE(log.contains("PPI: 72"));
    EXPECT_TRUE(image.pixelatedImage().isNull());
    // With no pixels there is no job, and the pixelated copy stays null.
    EXPECT_EQ(pool.count(), 0u); // nothing to pixelate
}

TEST_F(ImageTest, NewImageIsAt100WithoutShadow)
{
    Image image(distinctPicture(8, 4), &pool);
    EXPECT_EQ(image.scale(), 100);
    EXPECT_FALSE(image.hasShadow());
    // One job is queued for each picture the image is given.
    EXPECT_EQ(pool.count(), 1u); // its pixelated copy is under way
}

TEST_F(ImageTest, ScaleTo50AndBack)
{
    Image image(flatPicture({1440, 900}, {1440, 900}, Qt::gray), &pool);
    Recorder r(image);
    image.setScale(50);
    EXPECT_EQ(image.image().pointSize(), Size(720, 450));
    EXPECT_EQ(image.image().pixels().size(), QSize(1440, 900)); // pixels stay
    EXPECT_EQ(image.scale(), 50);
    EXPECT_EQ(r.posts, 1);
    ASSERT_EQ(r.count(Image::scaleKey), 1);
    EXPECT_EQ(r.changes[0].oldValue, Value(100));
    EXPECT_EQ(r.changes[0].newValue, Value(50));
    EXPECT_EQ(r.count(Image::imageKey), 0); // a plain store: undo records the scale only
    // The PPI stays at the value found at construction, even though the halved point size now puts
    // 2 pixels on each point.
    EXPECT_EQ(image.PPI(), 72);

    image.setScale(100);
    EXPECT_EQ(image.image().pointSize(), Size(1440, 900));
    EXPECT_EQ(r.posts, 2);
    EXPECT_EQ(image.PPI(), 72);
}

TEST_F(ImageTest, ScaleUsesSinglePrecisionFactors)
{
    // 29 % is 0.29f = 0.28999999165534973: a double-precision factor would give exactly 290.
    Image image(flatPicture({1000, 500}, {1000, 500}, Qt::gray), &pool);
    image.setScale(29);
    // 1000 × 0.29f and 500 × 0.29f, with no rounding back to 290 and 145.
    EXPECT_EQ(image.image().pointSize().width, 289.99999165534973);
    EXPECT_EQ(image.image().pointSize().height, 144.99999582767487);
    EXPECT_EQ(std::trunc(image.image().pointSize().width), 289);
    // Derived from the current size: 29 → 100 divides by the same float again.
    image.setScale(100);
    // EXPECT_DOUBLE_EQ allows a few units of rounding, which is all the float round trip leaves.
    EXPECT_DOUBLE_EQ(image.image().pointSize().width, 1000);
}

TEST_F(ImageTest, RefusesScalesThatAreNotPositiveNumbers)
{
    Image image(flatPicture({10, 10}, {10, 10}, Qt::gray), &pool);
    Recorder r(image);
    // The list ends with 1e300, which is finite as a double and is still refused like the others.
    for (double bad : {0.0, -20.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        image.setScale(bad);
    EXPECT_EQ(image.scale(), 100);
    EXPECT_EQ(image.image().pointSize(), Size(10, 10));
    // A refused scale neither posts a notification nor announces a change.
    EXPECT_EQ(r.posts, 0);
    EXPECT_TRUE(r.changes.empty());
}

TEST_F(ImageTest, DecodedScaleFallsBackTo100)
{
    struct Case {
        const char* name{};
        Value stored;
        double expected{};
    };
    const Case cases[] = {
        {"missing", Value(), 100},         {"zero", Value(0), 100},    {"negative", Value(-5), 100},
        {"NaN", Value(std::nan("")), 100}, {"text", Value("50"), 100}, {"fifty", Value(50), 50},
        {"real", Value(37.5), 37.5},
    };
    for (const auto& c : cases) {
        Image image(flatPicture({100, 100}, {100, 100}, Qt::gray), &pool);
        image.setDecodedScale(c.stored);
        EXPECT_EQ(image.scale(), c.expected) << c.name;
        // The next resize computes a usable size from it.
        image.setScale(100);
        EXPECT_TRUE(std::isfinite(image.image().pointSize().width)) << c.name;
        EXPECT_GT(image.image().pointSize().width, 0) << c.name;
    }
}

TEST_F(ImageTest, CropAtScale50)
{
    Image image(flatPicture({1440, 900}, {1440, 900}, Qt::gray), &pool);
    image.setHasShadow(true);
    image.setScale(50);
    // Built after the shadow and scale are set, so only the crop's own announcements are counted.
    Recorder r(image);
    const Picture cropped = image.cropToRect({100, 100, 200, 150});
    EXPECT_EQ(cropped.pointSize(), Size(200, 150));
    EXPECT_EQ(image.image(), cropped);
    // The source had 2 pixels per point at 50 %; the crop keeps them.
    EXPECT_EQ(cropped.pixels().size(), QSize(400, 300));
    EXPECT_EQ(image.scale(), 100);
    EXPECT_FALSE(image.hasShadow());
    // The crop leaves 2 pixels per point, yet the PPI keeps the 72 found at construction.
    EXPECT_EQ(image.PPI(), 72);
    // The scale goes back to 100 with a notification post but no key announcement, so undo sees
    // the image and the shadow change.
    EXPECT_EQ(r.posts, 1);
    EXPECT_EQ(r.count(Image::imageKey), 1);
    EXPECT_EQ(r.count(keys::hasShadow), 1);
    EXPECT_EQ(r.count(Image::scaleKey), 0); // the new 100 % is not announced
}

TEST_F(ImageTest, CropKeepsEveryPixelOfAHighDensityPicture)
{
    // 40 × 30 pixels at 2x: 20 × 15 points. The rectangle (5, 3, 10, 6) in y-up points covers
    // pixel columns 10-29 and, counted from the top, rows (15 − 9) × 2 = 12 to 23.
    const Picture source = distinctPicture(40, 30, 2);
    Image image(source, &pool);
    const Picture cropped = image.cropToRect({5, 3, 10, 6});
    EXPECT_EQ(cropped.pointSize(), Size(10, 6));
    EXPECT_EQ(cropped.pixels().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              source.pixels().copy(10, 12, 20, 12));
    // 2 pixels per point, times 72.
    EXPECT_EQ(image.PPI(), 144);
}

TEST_F(ImageTest, CropOutsideThePictureLeavesThatPartClear)
{
    Image image(flatPicture({4, 4}, {4, 4}, Qt::red), &pool);
    // In y-up points, x 2 to 6 and y 0 to 2 on a 4 × 4 picture: the bottom two rows, with source
    // columns 2 and 3 followed by two columns outside the picture.
    const QImage p = image.cropToRect({2, 0, 4, 2}).pixels();
    ASSERT_EQ(p.size(), QSize(4, 2));
    // Output column 1 is source column 3, still inside the picture; column 2 lies past its right
    // edge.
    EXPECT_EQ(p.pixel(1, 1), QColor(Qt::red).rgba());
    EXPECT_EQ(qAlpha(p.pixel(2, 1)), 0);
}

TEST_F(ImageTest, CropToAnEmptyRectangleChangesNothing)
{
    Image image(distinctPicture(8, 8), &pool);
    const Picture before = image.image();
    Recorder r(image);
    EXPECT_EQ(image.cropToRect({2, 2, 0, 5}), before);
    // A zero width and a rectangle 1e12 points across both return the current picture untouched.
    EXPECT_EQ(image.cropToRect({2, 2, 1e12, 1e12}), before);
    EXPECT_EQ(image.image(), before);
    EXPECT_EQ(r.posts, 0);
    EXPECT_TRUE(r.changes.empty());
}

TEST_F(ImageTest, PixelatedImageRightAfterSetImageIsMadeAtOnce)
{
    Image image(flatPicture({30, 20}, {30, 20}, Qt::red), &pool);
    const Picture next = distinctPicture(30, 20);
    image.setImage(next);
    // No job has run: the getter makes the copy of the new picture itself.
    EXPECT_EQ(image.pixelatedImage(), pixelateImage(next));
}

TEST_F(ImageTest, AStaleJobNeverReplacesTheCopyOfANewerPicture)
{
    for (bool newerFirst : {true, false}) {
        ManualPool jobs;
        const Picture first = flatPicture({20, 20}, {20, 20}, Qt::red);
        const Picture second = distinctPicture(20, 20);
        Image image(first, &jobs);
        image.setImage(second);
        // One job from the constructor (index 0) and one from setImage (index 1).
        ASSERT_EQ(jobs.count(), 2u);
        if (newerFirst) {
            jobs.finish(1);
            jobs.finish(0);
        } else {
            jobs.finish(0);
            jobs.finish(1);
        }
        // In both orders, the result of job 0 for the first picture is never kept.
        EXPECT_EQ(image.pixelatedImage(), pixelateImage(second)) << newerFirst;
    }
}

TEST_F(ImageTest, AResizeStartsAFreshCopyAtTheNewSize)
{
    Image image(distinctPicture(20, 20), &pool);
    image.setScale(50);
    // The resize queues a second job. The first one was made for the picture at 100 %.
    ASSERT_EQ(pool.count(), 2u);
    pool.finish(0); // made for the picture before the resize: dropped
    pool.finish(1);
    // 20 × 20 points at 50 % are 10 × 10, so the copy kept is the one made after the resize.
    EXPECT_EQ(image.pixelatedImage().pointSize(), Size(10, 10));
}

TEST_F(ImageTest, BackgroundCopyArrivesOnTheRealPool)
{
    WorkerPool real;
    const Picture picture = distinctPicture(25, 13);
    Image image(picture, &real);
    // The constructor's job finishes here, before the marker is set, so only the job started below
    // can replace the marker.
    real.waitForDone();
    // A stand-in the getter would hand back as it is if no delivery replaced it.
    const Picture marker = flatPicture({1, 1}, {1, 1}, Qt::green);
    image.setPixelatedImage(marker);
    image.generatePixelatedImageOnBackgroundThread();
    EXPECT_EQ(image.pixelatedImage(), marker); // not before the main thread takes the result
    real.waitForDone();
    // By the time waitForDone returns, the delivery has replaced the marker.
    EXPECT_EQ(image.pixelatedImage(), pixelateImage(picture));
}

TEST_F(ImageTest, KeyValueAccess)
{
    Image image(distinctPicture(10, 10), &pool);
    Recorder r(image);
    EXPECT_TRUE(image.setValue(keys::hasShadow, true));
    EXPECT_TRUE(image.setValue(Image::scaleKey, 50));
    const Picture other = distinctPicture(4, 4);
    EXPECT_TRUE(image.setValue(Image::imageKey, Value::custom(other)));
    EXPECT_EQ(image.value(keys::hasShadow), Value(true));
    EXPECT_EQ(image.value(Image::scaleKey), Value(50));
    EXPECT_EQ(image.value(Image::imageKey), Value::custom(other));
    // The PPI is read as a double, although no setter for it is used here.
    EXPECT_EQ(image.value(Image::ppiKey), Value(72.0));
    // Exactly one change for each of the three keys set.
    EXPECT_EQ(r.changes.size(), 3u);
    // The image key takes only a custom value holding a picture, so a plain number is refused.
    EXPECT_FALSE(image.setValue(Image::imageKey, Value(3)));
}

TEST_F(ImageTest, LogsItsDestruction)
{
    LogCapture log;
    auto image = std::make_unique<Image>(Picture(), &pool);
    // The expected line is built from the image's address while the image still exists.
    const QString line = logs::dealloc(Log::describe("Image", image.get()));
    image.reset();
    EXPECT_TRUE(log.contains(line));
}
