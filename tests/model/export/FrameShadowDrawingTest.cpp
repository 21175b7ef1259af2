// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/FrameShadowDrawing.h"

#include "model/content/Image.h"
#include "model/drawing/DrawingOrder.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "support/ManualPool.h"
#include "support/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// A picture with gradients (so a filtered or shifted pixel shows), and transparency where the
// case asks for it.
QImage pictureWith(QSize size, const std::function<int(int x, int y)>& alpha)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int a = alpha(x, y);
            image.setPixel(x, y, qPremultiply(qRgba((x * 7) % 256, (y * 5) % 256, 140, a)));
        }
    }
    return image;
}

int opaque(int, int)
{
    return 255;
}

// Rounded-off corners like a window's, clear holes and a half-clear patch inside.
std::function<int(int, int)> windowLike(QSize size)
{
    return [size](int x, int y) {
        const int r = 9;
        const int cx = x < r ? r - x : x >= size.width() - r ? x - (size.width() - 1 - r) : 0;
        const int cy = y < r ? r - y : y >= size.height() - r ? y - (size.height() - 1 - r) : 0;
        if (cx * cx + cy * cy > r * r)
            return 0;
        if (x >= size.width() / 2 && x < size.width() / 2 + 6 && y >= size.height() / 2 &&
            y < size.height() / 2 + 5)
            return 0;
        if (y == size.height() / 3 && x >= 60 && x < 90)
            return 128;
        // On the last column of a block of the split: filtering carries it over the edge.
        if (x == 127 && y >= 150 && y < 153)
            return 0;
        return 255;
    };
}

struct Case {
    const char* name;
    QSize pixels;
    // Points of the picture, and device pixels per point of the drawing.
    Size points;
    double scale;
    std::function<int(int, int)> alpha;
    // Whether the picture is split at all, and the most pieces it may take.
    bool splits = true;
    int maxPieces = 4;
    // How far a channel may differ. Where the picture is scaled by a fraction, Qt's filter steps
    // through each clipped span from its own start, so a pixel of the picture may land a level
    // away, and the blur of a few such pixels two.
    int tolerance = 0;
};

int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The export's frame: the picture 4 points in, under a black shadow of 0.7 blurred by 4 × scale.
QSize bitmapSize(const Case& c)
{
    const int margin = int(std::lround(4 * c.scale));
    return QSize(int(2 * margin + c.scale * c.points.width),
                 int(2 * margin + c.scale * c.points.height));
}

void frame(GraphicsContext& gc, const Case& c)
{
    gc.setAntialiasing(true);
    gc.translate(4, 4);
    gc.setShadow(Shadow{Color::white(0, 0.7), Point(0, 0), 4 * c.scale});
}

std::optional<FrameShadowDrawing::Split> splitOf(const Case& c, const Image& image)
{
    std::optional<FrameShadowDrawing::Split> result;
    render(RenderSetup{bitmapSize(c), c.scale}, [&](GraphicsContext& gc) {
        frame(gc, c);
        result = FrameShadowDrawing::split(gc.painter(), image.image());
    });
    return result;
}

QImage draw(const Case& c, const Image& image, bool split)
{
    return render(RenderSetup{bitmapSize(c), c.scale}, [&](GraphicsContext& gc) {
        frame(gc, c);
        if (split)
            FrameShadowDrawing::drawImage(gc, image);
        else
            DrawingOrder::drawImage(gc, image);
    });
}

class FrameShadowDrawingTest : public ::testing::TestWithParam<Case> {
protected:
    ManualPool pool;
};

TEST_P(FrameShadowDrawingTest, PixelsAreThoseOfTheDrawingOverTheWholeBitmap)
{
    const Case& c = GetParam();
    const Image image(Picture(pictureWith(c.pixels, c.alpha), c.points), &pool);
    // The split is real: most of the picture is drawn without the shadow.
    const auto pieces = splitOf(c, image);
    ASSERT_EQ(pieces.has_value(), c.splits);
    if (pieces) {
        EXPECT_LE(int(pieces->shadowed.size()), c.maxPieces);
        const QRect bitmap(QPoint(0, 0), bitmapSize(c));
        EXPECT_GT(pieces->covered.boundingRect().width(), bitmap.width() * 3 / 4);
        EXPECT_GT(pieces->covered.boundingRect().height(), bitmap.height() * 3 / 4);
        qint64 shadowedArea = 0;
        for (const QRect& r : pieces->shadowed) {
            EXPECT_FALSE(pieces->covered.intersects(r));
            shadowedArea += qint64(r.width()) * r.height();
        }
        qint64 coveredArea = 0;
        for (const QRect& r : pieces->covered)
            coveredArea += qint64(r.width()) * r.height();
        EXPECT_EQ(shadowedArea + coveredArea, qint64(bitmap.width()) * bitmap.height());
    }
    const QImage whole = draw(c, image, false);
    const QImage split = draw(c, image, true);
    ASSERT_EQ(split.size(), whole.size());
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (channelDifference(split.pixel(x, y), whole.pixel(x, y)) > c.tolerance &&
                differing++ < 5)
                ADD_FAILURE() << "at " << x << "," << y << std::hex << ": " << split.pixel(x, y)
                              << " instead of " << whole.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // The shadow is there at all: the margin is darkened beside the picture.
    EXPECT_GT(qAlpha(whole.pixel(int(3 * c.scale), whole.height() / 2)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, FrameShadowDrawingTest,
    ::testing::Values(
        // The margin alone: above, left, right, below.
        Case{"Opaque", {400, 300}, {400, 300}, 1, opaque},
        Case{"WindowCorners", {400, 300}, {400, 300}, 1, windowLike({400, 300}), true, 24},
        Case{
            "DoubleDensityFullPixels", {400, 300}, {200, 150}, 2, windowLike({400, 300}), true, 24},
        Case{"DoubleDensityAtPointSize",
             {400, 300},
             {200, 150},
             1,
             windowLike({400, 300}),
             true,
             24},
        // Scaled by fractions, with edges that fall inside pixels.
        Case{"OddScale", {400, 300}, {200.3, 150.3}, 1.3, windowLike({400, 300}), true, 24, 2},
        Case{"Enlarged", {300, 200}, {300, 200}, 2.5, windowLike({300, 200}), true, 24, 2},
        // Transparency everywhere: too many pieces, drawn in one go.
        Case{"Scattered",
             {1024, 640},
             {512, 320},
             1,
             [](int x, int y) { return (x / 64 + y / 64) % 2 ? 255 : 200; },
             false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameShadowDrawing, WithoutAShadowItIsThePlainPicture)
{
    ManualPool pool;
    const Image image(Picture(pictureWith({20, 10}, opaque), Size(20, 10)), &pool);
    const auto draw = [&](bool split) {
        return render(QSize(24, 14), [&](GraphicsContext& gc) {
            gc.translate(2, 2);
            if (split)
                FrameShadowDrawing::drawImage(gc, image);
            else
                DrawingOrder::drawImage(gc, image);
        });
    };
    const QImage plain = draw(false);
    EXPECT_EQ(draw(true), plain);
    EXPECT_EQ(qAlpha(plain.pixel(0, 0)), 0);
    EXPECT_EQ(plain.pixel(2, 2), image.image().pixels().pixel(0, 0));
}

} // namespace
