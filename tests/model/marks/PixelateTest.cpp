// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/Pixelate.h"
#include "model/content/Image.h"
#include "model/marks/DrawingTarget.h"
#include "platform/base/concurrency/WorkerPool.h"
#include "support/LogCapture.h"
#include "support/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace scrivlet;

namespace {

// Builds an area the way the creation drag does: every corner starts at r's origin, then handle 2
// is moved by the rectangle's size. The third argument passes the point it lands on, origin plus
// size.
std::shared_ptr<Pixelate> makeArea(const Rect& r)
{
    auto g = std::static_pointer_cast<Pixelate>(Pixelate::descriptor().create(r.origin));
    g->resizeByMovingHandle(2, Point(r.width(), r.height()),
                            r.origin + Point(r.width(), r.height()));
    return g;
}

// 40 x 20 pixels at one pixel per point, every pixel different.
Picture distinctPicture()
{
    // Red steps by 6 across the 40 columns (0 to 234) and green by 12 down the 20 rows (0 to 228),
    // so no two pixels share a colour and any misplaced mosaic cell shows.
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 12, 200));
    return Picture::fromPixels(image, 1);
}

// Draws each area in turn into a transparent 40 x 20 picture at one pixel per point, with image as
// the drawing target's picture; with nullptr the areas have no picture to take the mosaic from.
QImage renderAreas(Image* image, std::initializer_list<std::shared_ptr<Pixelate>> areas)
{
    return test::render(QSize(40, 20), [&](GraphicsContext& gc) {
        for (const auto& a : areas)
            a->drawContentsInView(gc, DrawingTarget{nullptr, image, {}}, true, false);
    });
}

} // namespace

TEST(Pixelate, RectFollowsTheHandlesAndNeverTurnsNegative)
{
    auto area = makeArea({10, 10, 30, 20});
    EXPECT_EQ(area->rect(), Rect(10, 10, 30, 20));
    // The bottom-left corner dragged right past the right edge becomes the bottom-right one.
    EXPECT_EQ(area->resizeByMovingHandle(0, {40, 0}, {50, 10}), 1);
    EXPECT_EQ(area->rect(), Rect(40, 10, 10, 20));
    area->translateWithDelta({5, -5}, {});
    EXPECT_EQ(area->rect(), Rect(45, 5, 10, 20));
    area->setSize(2);
    // With size 2 the drawing bounds grow by 8 points on every side: 45 - 8 = 37, 5 - 8 = -3, 10 +
    // 16 = 26, 20 + 16 = 36.
    EXPECT_EQ(area->drawingBounds(), Rect(37, -3, 26, 36));
}

TEST(Pixelate, HitsItsRectangleHalfOpen)
{
    auto area = makeArea({10, 10, 30, 20});
    EXPECT_TRUE(area->isContentsUnderPoint({10, 10}));
    // The rectangle spans x 10 to 40 and y 10 to 30: its near corner (10, 10) hits, but (40, 20)
    // lies on the right edge and does not.
    EXPECT_FALSE(area->isContentsUnderPoint({40, 20}));
    EXPECT_TRUE(area->isContentsInRect({35, 25, 10, 10}));
    EXPECT_FALSE(area->isContentsInRect({40, 10, 10, 10})); // touches the edge only
}

TEST(Pixelate, CreationNeedsMoreThanFifteenSquarePoints)
{
    // 3 x 5 is exactly 15 square points and is dropped, while 4 x 4 is 16 and kept. The 0 x 20
    // area is kept, so a zero side does not make the area zero.
    const std::pair<Rect, bool> cases[] = {
        {{0, 0, 0, 0}, false}, {{0, 0, 3, 5}, false}, {{0, 0, 4, 4}, true}, {{0, 0, 0, 20}, true}};
    for (const auto& [r, kept] : cases)
        EXPECT_EQ(makeArea(r)->didGetCreated(), kept) << r.width() << "x" << r.height();
}

TEST(Pixelate, PaintsThePicturesMosaicAlignedToThePicture)
{
    WorkerPool pool;
    Image image(distinctPicture(), &pool);
    // The picture's own pixelated version is the reference: each drawn pixel must equal it at the
    // same place, which shows the cells line up with the picture, not with each area's corner.
    const QImage mosaic = image.pixelatedImage().pixels();
    // Two overlapping areas; y up, so the area (5, 2, 20, 10) covers bitmap rows 8 to 17.
    const QImage drawn = renderAreas(&image, {makeArea({5, 2, 20, 10}), makeArea({15, 6, 20, 10})});
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Pixel centres in y-up points: row y spans points 19 - y to 20 - y, so row 0 is the
            // top.
            const Point p(x + 0.5, 20 - y - 0.5);
            const bool inside = Rect(5, 2, 20, 10).contains(p) || Rect(15, 6, 20, 10).contains(p);
            ASSERT_EQ(drawn.pixel(x, y), inside ? mosaic.pixel(x, y) : 0u) << x << "," << y;
        }
    }
    // Lets the pool's work finish before the pool goes out of scope.
    pool.waitForDone();
}

TEST(Pixelate, WithoutAPictureTheAreaIsCoveredNotLeftOpen)
{
    test::LogCapture log;
    const QImage drawn = renderAreas(nullptr, {makeArea({0, 0, 10, 10})});
    // Pixel (5, 15) is point (5.5, 4.5), inside the area, and is filled mid grey; pixel (15, 5) is
    // point (15.5, 14.5), outside it, and stays transparent.
    EXPECT_EQ(drawn.pixel(5, 15), qRgb(128, 128, 128));
    EXPECT_EQ(qAlpha(drawn.pixel(15, 5)), 0);
    // The missing picture must be reported as exactly one warning.
    const auto warnings =
        std::count_if(log.lines().begin(), log.lines().end(),
                      [](const LogLine& l) { return l.level == LogLevel::Warning; });
    EXPECT_EQ(warnings, 1);
}
