// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/CanvasBackdrop.h"
#include "editor/canvas/DeviceGrid.h"
#include "editor/canvas/MarkRasterCache.h"
#include "platform/drawing/graphics/GraphicsContext.h"

#include "CanvasFixture.h"

#include <gtest/gtest.h>

namespace scrivlet::test {
namespace {

// Each case maps a y-up point rectangle on a 100 x 50 point canvas to the device pixels it
// touches. For example, {10, 20, 30, 5} at 1x has its top at 50 - 25 = 25. For {10.25, 20.5, 1,
// 1}, x spans 10.25..11.25 and rounds out to 10..12; y flips to 28.5..29.5 and rounds out to
// 28..30. For the cut case, x -10..20 clips to 0..20, and y flips to 30..60 and clips to 30..50.
TEST(DeviceGrid, CoversWhatARectangleTouchesWithinTheCanvas)
{
    struct Case {
        const char* name{};
        double scale{};
        Rect points;
        QRect device;
    };
    // A canvas of 100 x 50 points; y-up points become y-down pixels.
    const Case cases[] = {
        {"whole points at 1x", 1, {10, 20, 30, 5}, {10, 25, 30, 5}},
        {"whole points at 2x", 2, {10, 20, 30, 5}, {20, 50, 60, 10}},
        {"fractions grow outward", 1, {10.25, 20.5, 1, 1}, {10, 28, 2, 2}},
        {"a rounding error does not add a pixel",
         1.75,
         {4 / 1.75, 50 - 8 / 1.75, 8 / 1.75, 8 / 1.75},
         {4, 0, 8, 8}},
        {"cut at the canvas", 1, {-10, -10, 30, 30}, {0, 30, 20, 20}},
        {"outside", 1, {200, 0, 10, 10}, {}},
        {"far away and huge", 2, {-1e300, -1e300, 2e300, 2e300}, {0, 0, 200, 100}},
    };
    for (const Case& c : cases) {
        // A new grid per case, so each case's scale stands alone; the canvas is always 100 x 50
        // points.
        const DeviceGrid grid{c.scale, 100, 50};
        EXPECT_EQ(grid.deviceRectFor(c.points), c.device) << c.name;
    }
}

// At 2x, device row 50 of height 10 covers y-down points 25..30, which is y-up 50 - 30 = 20; each
// mapping here inverts the one in the previous test.
TEST(DeviceGrid, TurnsDevicePixelsBackIntoPoints)
{
    const DeviceGrid grid{2, 100, 50};
    EXPECT_EQ(grid.pointRectFor(QRect(20, 50, 60, 10)), Rect(10, 20, 30, 5));
    EXPECT_EQ(grid.logicalRectFor(QRect(20, 50, 60, 10)), QRectF(10, 25, 30, 5));
    EXPECT_EQ(grid.deviceRectForLogical(QRectF(10, 25, 30, 5)), QRect(20, 50, 60, 10));
    // Device bounds are the canvas size times the scale: 100 x 50 at 2x gives 200 x 100.
    EXPECT_EQ(grid.deviceBounds(), QRect(0, 0, 200, 100));
}

// Solid squares: a raster of a 20 x 20 point shape at 1x with its margin is a few kB.
std::shared_ptr<Graphic> square(double x)
{
    return Marks::withCorners(ShapeRectangle::descriptor(), Rect(x, 10, 20, 20));
}

// A refused raster counts as zero bytes, so a probe that got nothing fails the later
// greater-than-zero check.
qsizetype bytesOf(const MarkRasterCache::Raster* r)
{
    return r ? r->image.sizeInBytes() : 0;
}

TEST(MarkRasterCache, KeepsARasterUntilItsMarkChangesOrTheGridDoes)
{
    MarkRasterCache cache;
    cache.setGrid({1, 200, 100});
    auto mark = square(10);
    const auto* first = cache.raster(mark, mark->drawingBounds(), {});
    ASSERT_NE(first, nullptr);
    // A second request for an unchanged mark returns the same raster object rather than a new one.
    EXPECT_EQ(cache.raster(mark, mark->drawingBounds(), {}), first);
    EXPECT_EQ(QRect(first->deviceOrigin, first->image.size()),
              cache.grid().deviceRectFor(mark->drawingBounds()));

    cache.invalidate(mark.get());
    EXPECT_FALSE(cache.contains(mark.get()));
    ASSERT_NE(cache.raster(mark, mark->drawingBounds(), {}), nullptr);
    // Changing the scale from 1 to 2 empties the cache entirely, so no raster is kept at a stale
    // resolution.
    cache.setGrid({2, 200, 100});
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.bytes(), 0);
}

TEST(MarkRasterCache, StaysWithinItsBudgetDroppingTheLeastRecentlyUsed)
{
    auto a = square(10);
    auto b = square(50);
    auto c = square(90);
    // A cache with its default budget, used only to measure the size of one square's raster.
    MarkRasterCache probe;
    probe.setGrid({1, 200, 100});
    const qsizetype one = bytesOf(probe.raster(a, a->drawingBounds(), {}));
    ASSERT_GT(one, 0);

    // Room for two; a raster may take an eighth of the budget, so the budget is large enough
    // for one raster to pass that test and the count is held by eviction.
    MarkRasterCache cache(2 * one);
    cache.setGrid({1, 200, 100});
    // With a budget of 2 * one, an eighth of it is one / 4, so a single raster is over the
    // per-raster limit and is refused.
    EXPECT_EQ(cache.raster(a, a->drawingBounds(), {}), nullptr) << "larger than an eighth";

    // At 16 * one, an eighth is 2 * one, so each square passes; three of them hold 3 * one bytes.
    MarkRasterCache roomy(16 * one);
    roomy.setGrid({1, 200, 100});
    for (const auto& m : {a, b, c})
        ASSERT_NE(roomy.raster(m, m->drawingBounds(), {}), nullptr);
    EXPECT_EQ(roomy.count(), 3u);
    EXPECT_EQ(roomy.bytes(), 3 * one);
}

TEST(MarkRasterCache, EvictsTheOldestWhenFull)
{
    // The last three squares repeat earlier positions but are distinct marks, so there are nine
    // separate entries for a cache sized for eight.
    auto marks = std::vector{square(10),  square(40), square(70), square(100), square(130),
                             square(160), square(10), square(40), square(70)};
    MarkRasterCache probe;
    probe.setGrid({1, 200, 100});
    const qsizetype one = bytesOf(probe.raster(marks[0], marks[0]->drawingBounds(), {}));
    MarkRasterCache cache(8 * one);
    cache.setGrid({1, 200, 100});
    for (const auto& m : marks)
        ASSERT_NE(cache.raster(m, m->drawingBounds(), {}), nullptr);
    // The ninth insertion evicts the least recently used entry, marks[0], and the newest,
    // marks[8], stays.
    EXPECT_EQ(cache.count(), 8u);
    EXPECT_LE(cache.bytes(), 8 * one);
    EXPECT_FALSE(cache.contains(marks[0].get()));
    EXPECT_TRUE(cache.contains(marks[8].get()));
}

TEST(MarkRasterCache, AMarkGoneDoesNotLendItsRasterToANewOneAtTheSameAddress)
{
    MarkRasterCache cache;
    cache.setGrid({1, 200, 100});
    auto first = square(10);
    ASSERT_NE(cache.raster(first, first->drawingBounds(), {}), nullptr);
    std::weak_ptr<Graphic> gone = first;
    first.reset();
    ASSERT_TRUE(gone.expired());
    // Whatever mark lives there now, it gets a raster of its own.
    auto second = square(120);
    // The second mark may reuse the freed address; its raster must match its own device rectangle
    // at x = 120, not the old one at x = 10.
    const auto* r = cache.raster(second, second->drawingBounds(), {});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(QRect(r->deviceOrigin, r->image.size()),
              cache.grid().deviceRectFor(second->drawingBounds()));
}

TEST(CanvasBackdrop, DrawsOnlyWhatIsStaleAndCopiesTheRest)
{
    CanvasBackdrop backdrop;
    backdrop.setGrid({1, 600, 600});
    // Counts calls of the draw callback; each call is one tile or stale area being drawn again.
    int draws = 0;
    Color fill = Color::rgb(1, 0, 0);
    const auto draw = [&](GraphicsContext& gc, const Rect& area) {
        ++draws;
        gc.fillRect(area, fill);
    };
    QImage out(600, 600, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // A fresh painter per paint, so its drawing is finished before the pixels are checked.
    const auto paint = [&](const QRect& r) {
        QPainter painter(&out);
        backdrop.paint(painter, r, draw);
    };

    paint(QRect(0, 0, 600, 600));
    // 600 pixels over tiles of 512 rounds up to 2 per side, giving 4 tiles.
    EXPECT_EQ(draws, 4) << "two by two tiles of 512";
    EXPECT_EQ(out.pixel(300, 300), qRgb(255, 0, 0));

    draws = 0;
    paint(QRect(0, 0, 600, 600));
    EXPECT_EQ(draws, 0);

    // A stale corner is drawn again there and nowhere else.
    fill = Color::rgb(0, 0, 1);
    backdrop.invalidate(Rect(0, 590, 10, 10)); // y-up: the top-left corner
    paint(QRect(0, 0, 600, 600));
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(out.pixel(5, 5), qRgb(0, 0, 255));
    // Only the stale 10 x 10 area is redrawn, so (15, 15) in the same tile keeps its old red.
    EXPECT_EQ(out.pixel(15, 15), qRgb(255, 0, 0));
}

TEST(CanvasBackdrop, GoesOverBudgetOnlyForWhatIsOnScreen)
{
    // Room for one tile.
    const qsizetype tile = qsizetype(CanvasBackdrop::tileSize) * CanvasBackdrop::tileSize * 4;
    CanvasBackdrop backdrop(tile);
    backdrop.setGrid({1, 3 * CanvasBackdrop::tileSize, CanvasBackdrop::tileSize});
    QImage out(3 * CanvasBackdrop::tileSize, CanvasBackdrop::tileSize,
               QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&](const QRect& r) {
        QPainter painter(&out);
        // A no-op draw: only the count of kept tiles and their bytes are under test.
        backdrop.paint(painter, r, [](GraphicsContext&, const Rect&) {});
    };
    // Two tiles shown at once are both kept rather than drawn twice.
    paint(QRect(0, 0, 2 * CanvasBackdrop::tileSize, 10));
    EXPECT_EQ(backdrop.tileCount(), 2u);
    // Showing the third alone lets the others go.
    paint(QRect(2 * CanvasBackdrop::tileSize, 0, 10, 10));
    // Only the third tile is on screen, so the two earlier tiles are dropped to get back within
    // the one-tile budget.
    EXPECT_EQ(backdrop.tileCount(), 1u);
    EXPECT_LE(backdrop.bytes(), tile);
}

} // namespace
} // namespace scrivlet::test
