// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/KeptRaster.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "support/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace scrivlet;

namespace {

KeptRaster::Piece piece(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return {image, {0, 0}};
}

TEST(KeptRaster, KeepsWithinItsBoundsAndCountsWhatItHolds)
{
    const qsizetype before = KeptRaster::totalBytes();
    {
        KeptRaster kept;
        EXPECT_TRUE(kept.keep({}, {}, {piece(10, 10), piece(4, 5)}));
        EXPECT_FALSE(kept.isEmpty());
        EXPECT_EQ(KeptRaster::totalBytes(), before + qsizetype(100 + 20) * 4);

        // One raster past the cap is not kept, and what was kept before goes.
        const int side = 2049; // 2049 x 2049 is just over 4 M pixels
        EXPECT_FALSE(kept.keep({}, {}, {piece(side, side)}));
        EXPECT_TRUE(kept.isEmpty());
        EXPECT_EQ(KeptRaster::totalBytes(), before);

        EXPECT_TRUE(kept.keep({}, {}, {piece(8, 8)}));
        // A copy of a mark starts with nothing kept.
        const KeptRaster copy = kept;
        EXPECT_TRUE(copy.isEmpty());
    }
    EXPECT_EQ(KeptRaster::totalBytes(), before);
}

// A shadowed triangle over a grey ground, moved by `dx` points, kept in `keep` when given.
QImage shadowedTriangle(KeptRaster* keep, double dx)
{
    return test::render(test::RenderSetup{QSize(64, 48), 2}, [&](GraphicsContext& gc) {
        gc.setAntialiasing(true);
        gc.fillRect(Rect(0, 0, 32, 24), Color::white(0.6));
        gc.translate(dx, 0);
        QPainterPath triangle;
        triangle.moveTo(6, 4);
        triangle.lineTo(24, 8);
        triangle.lineTo(10, 20);
        triangle.closeSubpath();
        gc.setShadow({Color::white(0, 0.5), Point(0, -2), 4});
        gc.keepNextDrawingIn(keep);
        gc.fillPath(triangle, Color::rgb(0.9, 0.2, 0.1, 0.8));
    });
}

TEST(KeptRaster, AKeptDrawingLooksLikeTheLiveOneWhereverItIsShownAgain)
{
    KeptRaster keep;
    // The first drawing is live and keeps nothing; the second is kept. Source-over of the shape
    // onto its shadow first, then onto the ground, rounds once more than drawing both onto the
    // ground: a level at most.
    EXPECT_EQ(shadowedTriangle(&keep, 0), shadowedTriangle(nullptr, 0));
    EXPECT_TRUE(keep.isEmpty());
    EXPECT_LE(test::largestDifference(shadowedTriangle(&keep, 0), shadowedTriangle(nullptr, 0)), 1);
    ASSERT_FALSE(keep.isEmpty());
    const QPoint madeAt = keep.madeAt();

    // Moved by whole device pixels it is shown from what was kept...
    const QImage moved = shadowedTriangle(&keep, 3);
    EXPECT_EQ(keep.madeAt(), madeAt);
    EXPECT_LE(test::largestDifference(moved, shadowedTriangle(nullptr, 3)), 1);

    // ...and by a fraction of a pixel it is drawn afresh.
    shadowedTriangle(&keep, 0.25);
    const QImage nudged = shadowedTriangle(&keep, 0.25);
    EXPECT_LE(test::largestDifference(nudged, shadowedTriangle(nullptr, 0.25)), 1);
    EXPECT_NE(nudged, moved);
}

TEST(KeptRaster, AnotherCompositionModeIsDrawnLive)
{
    KeptRaster keep;
    test::render(test::RenderSetup{QSize(16, 16), 1}, [&](GraphicsContext& gc) {
        gc.painter().setCompositionMode(QPainter::CompositionMode_Source);
        gc.setShadow({Color::white(0, 0.5), Point(0, -1), 2});
        gc.keepNextDrawingIn(&keep);
        gc.fillRect(Rect(4, 4, 8, 8), Color::rgb(1, 0, 0));
        gc.keepNextDrawingIn(&keep);
        gc.fillRect(Rect(4, 4, 8, 8), Color::rgb(1, 0, 0));
    });
    EXPECT_TRUE(keep.isEmpty());
}

// A probe learns whether drawings would only copy kept pixels, and nothing is drawn meanwhile.
TEST(KeptRaster, AProbeTellsWhetherDrawingWouldOnlyCopyKeptPixelsAndDrawsNothing)
{
    KeptRaster keep;
    const auto probed = [&](double dx, bool keeping) {
        GraphicsContext::KeptProbe probe;
        const QImage image =
            test::render(test::RenderSetup{QSize(64, 48), 2}, [&](GraphicsContext& gc) {
                gc.setProbe(&probe);
                gc.translate(dx, 0);
                gc.setShadow({Color::white(0, 0.5), Point(0, -2), 4});
                gc.keepNextDrawingIn(keeping ? &keep : nullptr);
                gc.fillRect(Rect(4, 4, 12, 10), Color::rgb(0.9, 0.2, 0.1));
            });
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                EXPECT_EQ(image.pixel(x, y), 0u) << x << ", " << y;
        EXPECT_EQ(probe.drawings, 1);
        return probe.allKept;
    };
    // Nothing kept yet, and probing keeps nothing: a probe is no request for pixels.
    EXPECT_FALSE(probed(0, true));
    EXPECT_FALSE(probed(0, true));
    EXPECT_TRUE(keep.isEmpty());
    // Kept after being drawn twice; then the same drawing, or one moved by whole device pixels,
    // would copy them, and one moved by a fraction, or one not given the keep, would not.
    const auto keptRect = [&](double dx) {
        return test::render(test::RenderSetup{QSize(64, 48), 2}, [&](GraphicsContext& gc) {
            gc.translate(dx, 0);
            gc.setShadow({Color::white(0, 0.5), Point(0, -2), 4});
            gc.keepNextDrawingIn(&keep);
            gc.fillRect(Rect(4, 4, 12, 10), Color::rgb(0.9, 0.2, 0.1));
        });
    };
    keptRect(0);
    keptRect(0);
    ASSERT_FALSE(keep.isEmpty());
    EXPECT_TRUE(probed(0, true));
    EXPECT_TRUE(probed(3, true));
    EXPECT_FALSE(probed(0.25, true));
    EXPECT_FALSE(probed(0, false));
}

} // namespace
