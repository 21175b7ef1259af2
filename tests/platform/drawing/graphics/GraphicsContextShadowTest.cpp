// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/GraphicsContext.h"

#include "support/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

QRgb premultiplied(const Color& c, int alpha)
{
    return qPremultiply(qRgba(int(std::lround(c.red * 255)), int(std::lround(c.green * 255)),
                              int(std::lround(c.blue * 255)), alpha));
}

// Every pixel is the shape where the shape shows, else the shadow where the shadow shows, else
// clear. Both rectangles are in device pixels.
void expectShapeAndShadow(const QImage& image, const QRect& shape, QRgb shapePixel,
                          const QRect& shadow, QRgb shadowPixel)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPoint p(x, y);
            const QRgb expected = shape.contains(p)    ? shapePixel
                                  : shadow.contains(p) ? shadowPixel
                                                       : 0;
            ASSERT_EQ(image.pixel(p), expected) << "at " << x << "," << y;
        }
    }
}

QPainterPath rects(std::initializer_list<QRectF> parts)
{
    QPainterPath path;
    for (const QRectF& r : parts)
        path.addRect(r);
    return path;
}

} // namespace

struct HardShadowCase {
    RenderSetup setup;
    Rect shape; // points
    double shapeAlpha;
    Color shadowColor;
    Point offset; // device pixels, y up
    QRect shapePixels;
    QRect shadowPixels;
};

class HardShadow : public testing::TestWithParam<HardShadowCase> {};

TEST_P(HardShadow, SitsAtTheOffsetInDevicePixels)
{
    const HardShadowCase c = GetParam();
    const QImage image = render(c.setup, [&](GraphicsContext& gc) {
        gc.setShadow(Shadow{c.shadowColor, c.offset, 0});
        gc.fillRect(c.shape, red.withAlpha(c.shapeAlpha));
    });
    const QRgb shapePixel = image.pixel(c.shapePixels.topLeft());
    EXPECT_EQ(qRed(shapePixel), qAlpha(shapePixel));
    EXPECT_NEAR(qAlpha(shapePixel), c.shapeAlpha * 255, 1);
    // The shadow's alpha is its colour's alpha times the alpha of what casts it.
    const int shadowAlpha =
        (int(std::lround(c.shadowColor.alpha * 255)) * qAlpha(shapePixel) + 127) / 255;
    expectShapeAndShadow(image, c.shapePixels, shapePixel, c.shadowPixels,
                         premultiplied(c.shadowColor, shadowAlpha));
}

const Color halfBlack = Color::rgb(0, 0, 0, 0.5);
const Color blue = Color::rgb(0, 0, 1);

INSTANTIATE_TEST_SUITE_P(Scales, HardShadow,
                         testing::Values(
                             // Right 3 and down 2 device pixels at 1x.
                             HardShadowCase{{QSize(8, 8), 1, 1},
                                            Rect(2, 2, 2, 2),
                                            1,
                                            halfBlack,
                                            Point(3, -2),
                                            QRect(2, 4, 2, 2),
                                            QRect(5, 6, 2, 2)},
                             // At 2x the same offset is still 3 and 2 device pixels, half as far in
                             // points; the shape covers the part of its shadow it overlaps.
                             HardShadowCase{{QSize(16, 16), 2, 2},
                                            Rect(2, 2, 2, 2),
                                            1,
                                            halfBlack,
                                            Point(3, -2),
                                            QRect(4, 8, 4, 4),
                                            QRect(7, 10, 4, 4)},
                             // An export at 2x into a plain image gives the same pixels.
                             HardShadowCase{{QSize(16, 16), 2, 1},
                                            Rect(2, 2, 2, 2),
                                            1,
                                            halfBlack,
                                            Point(3, -2),
                                            QRect(4, 8, 4, 4),
                                            QRect(7, 10, 4, 4)},
                             // A fractional display scale keeps whole device pixels too.
                             HardShadowCase{{QSize(12, 12), 1.5, 1.5},
                                            Rect(2, 2, 2, 2),
                                            1,
                                            halfBlack,
                                            Point(3, -2),
                                            QRect(3, 6, 3, 3),
                                            QRect(6, 8, 3, 3)},
                             // A translucent shape casts a translucent shadow.
                             HardShadowCase{{QSize(16, 16), 2, 2},
                                            Rect(2, 2, 2, 2),
                                            0.5,
                                            blue,
                                            Point(0, -4),
                                            QRect(4, 8, 4, 4),
                                            QRect(4, 12, 4, 4)}));

TEST(Shadow, BlurIsSymmetricAndCentredOnTheOffsetShape)
{
    // A 2x2 pixel square at x 4..5, rows 9..10, its shadow 20 pixels to the right: x 24..25.
    const QImage image = render(QSize(40, 20), [](GraphicsContext& gc) {
        gc.setShadow(Shadow{Color::rgb(0, 0, 0), Point(20, 0), 4});
        gc.fillRect(Rect(4, 9, 2, 2), red);
    });
    const int peak = alphaAt(image, 24, 9);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 255);
    long total = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 12; x < 40; ++x)
            total += alphaAt(image, x, y);
    // Blurring spreads the four opaque pixels; it neither adds nor loses much ink.
    EXPECT_NEAR(double(total), 4 * 255, 4 * 255 * 0.02);
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(alphaAt(image, 24 - k, 9), alphaAt(image, 25 + k, 9));
        EXPECT_EQ(alphaAt(image, 24, 9 - k), alphaAt(image, 24, 10 + k));
        EXPECT_EQ(alphaAt(image, 24 - k, 9 - k), alphaAt(image, 25 + k, 10 + k));
        EXPECT_LE(alphaAt(image, 24 - k - 1, 9), alphaAt(image, 24 - k, 9));
    }
    EXPECT_GT(alphaAt(image, 20, 9), 0);
    // Sigma 2 reaches about six pixels; nothing lands beyond that.
    EXPECT_EQ(alphaAt(image, 24 - 8, 9), 0);
    EXPECT_EQ(alphaAt(image, 25 + 8, 9), 0);
    EXPECT_EQ(image.pixel(4, 9), redPixel);
    EXPECT_EQ(alphaAt(image, 10, 9), 0);
}

struct ClippedShadowCase {
    RenderSetup setup;
    QPainterPath clip; // points
    Rect shape;
    Point offset;
    QRect shapePixels;  // what shows of the shape
    QRect shadowPixels; // what shows of the shadow
};

class ClippedShadow : public testing::TestWithParam<ClippedShadowCase> {};

TEST_P(ClippedShadow, ShowsOnlyInsideTheClip)
{
    const ClippedShadowCase c = GetParam();
    const QImage image = render(c.setup, [&](GraphicsContext& gc) {
        gc.clipToPath(c.clip);
        gc.setShadow(Shadow{halfBlack, c.offset, 0});
        gc.fillRect(c.shape, red);
    });
    expectShapeAndShadow(image, c.shapePixels, redPixel, c.shadowPixels, 0x80000000);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, ClippedShadow,
    testing::Values(
        // The clip ends at x 4 and cuts the shadow (x 3..4) down to its first column.
        ClippedShadowCase{{QSize(8, 8), 1, 1},
                          rects({{0, 0, 4, 8}}),
                          Rect(1, 4, 2, 2),
                          Point(2, -2),
                          QRect(1, 2, 2, 2),
                          QRect(3, 4, 1, 2)},
        // Two strips with a gap at x 3..4: the shadow at x 4..5 shows only where the clip
        // itself, not just its bounds, lets it through.
        ClippedShadowCase{{QSize(8, 8), 1, 1},
                          rects({{0, 0, 3, 8}, {5, 0, 3, 8}}),
                          Rect(1, 4, 2, 2),
                          Point(3, -2),
                          QRect(1, 2, 2, 2),
                          QRect(5, 4, 1, 2)},
        // The shape lies outside the clip, its shadow inside: the shadow still shows.
        ClippedShadowCase{{QSize(8, 8), 1, 1},
                          rects({{0, 0, 8, 3}}),
                          Rect(1, 4, 2, 2),
                          Point(0, -3),
                          QRect(),
                          QRect(1, 5, 2, 2)},
        // At 2x the clip (8 device pixels wide) cuts a shadow at x 6..9 to x 6..7.
        ClippedShadowCase{{QSize(16, 16), 2, 2},
                          rects({{0, 0, 4, 8}}),
                          Rect(2, 4, 2, 2),
                          Point(2, -8),
                          QRect(4, 4, 4, 4),
                          QRect(6, 12, 2, 4)}));

TEST(Shadow, StrokesCastTheShadowOfTheirLine)
{
    // A hairline on device row 3 at 2x, its shadow two device pixels lower.
    const QImage image = render({QSize(2, 8), 2, 2}, [](GraphicsContext& gc) {
        gc.setLineWidth(0);
        gc.setShadow(Shadow{halfBlack, Point(0, -2), 0});
        QPainterPath line;
        line.moveTo(-1, (8 - 3.5) / 2);
        line.lineTo(3, (8 - 3.5) / 2);
        gc.strokePath(line, red);
    });
    expectShapeAndShadow(image, QRect(0, 3, 2, 1), redPixel, QRect(0, 5, 2, 1), 0x80000000);
}

TEST(Shadow, ImagesCastTheShadowOfTheirOwnPixels)
{
    // Fully opaque except the bottom-right pixel, which casts nothing.
    QImage picture(2, 2, QImage::Format_ARGB32_Premultiplied);
    picture.fill(redPixel);
    picture.setPixel(1, 1, 0);
    const QImage image = render(QSize(8, 8), [&](GraphicsContext& gc) {
        gc.setShadow(Shadow{halfBlack, Point(4, -2), 0});
        gc.drawImage(picture, Rect(1, 3, 2, 2));
    });
    // The picture covers x 1..2, rows 3..4; its shadow x 5..6, rows 5..6.
    EXPECT_EQ(image.pixel(1, 3), redPixel);
    EXPECT_EQ(image.pixel(2, 4), 0u);
    EXPECT_EQ(image.pixel(5, 5), 0x80000000);
    EXPECT_EQ(image.pixel(6, 5), 0x80000000);
    EXPECT_EQ(image.pixel(5, 6), 0x80000000);
    EXPECT_EQ(image.pixel(6, 6), 0u);
    EXPECT_EQ(image.pixel(7, 5), 0u);
}

TEST(Shadow, NonsenseValuesDrawSafely)
{
    // Values as a damaged document might carry them: the shape still draws and nothing hangs
    // or allocates a layer the size of the blur.
    const double inf = std::numeric_limits<double>::infinity();
    const QImage image = render(QSize(4, 4), [&](GraphicsContext& gc) {
        gc.setShadow(Shadow{halfBlack, Point(std::nan(""), inf), 1e12});
        gc.fillRect(Rect(1, 1, 2, 2), red);
    });
    EXPECT_EQ(image.pixel(1, 1), redPixel);
    EXPECT_EQ(image.pixel(2, 2), redPixel);
}

TEST(Shadow, NothingOfAnEarlierShadowLingers)
{
    // Shadow layers share memory from one shadow to the next; a big, fully inked one in between
    // must leave no trace in a later small one.
    const auto small = [] {
        return render(QSize(24, 24), [](GraphicsContext& gc) {
            gc.setShadow(Shadow{halfBlack, Point(2, -2), 4});
            gc.fillRect(Rect(8, 8, 4, 4), red);
        });
    };
    const QImage before = small();
    render(QSize(300, 200), [](GraphicsContext& gc) {
        gc.setShadow(Shadow{Color::rgb(0, 0, 1), Point(0, 0), 6});
        gc.fillRect(Rect(-10, -10, 320, 220), blue);
    });
    EXPECT_EQ(small(), before);
}

TEST(Shadow, AnotherCompositionModeGetsTheWholeLayer)
{
    // Drawn with Source, the clear parts of the layer replace what was there, as they did
    // when the whole layer was always composited; only the layer's own area is touched. An
    // outline's layer is clear in the middle, far beyond the blur's reach.
    QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        GraphicsContext gc(painter, 240, 1);
        gc.setAntialiasing(false);
        gc.setShadow(Shadow{halfBlack, Point(0, 0), 4});
        gc.setLineWidth(2);
        QPainterPath outline;
        outline.addRect(30, 30, 180, 180);
        gc.strokePath(outline, red);
    }
    EXPECT_EQ(image.pixel(30, 60), redPixel);
    EXPECT_GT(alphaAt(image, 26, 60), 0);
    EXPECT_LT(alphaAt(image, 26, 60), 255);
    EXPECT_EQ(image.pixel(120, 120), 0u);
    // The layer reaches the miter limit's worth of line, a pixel of slack and seven of blur
    // beyond the outline: from x 12.
    EXPECT_EQ(image.pixel(5, 60), 0xffffffffu);
}

TEST(Shadow, AShapeDrawnOnceOverItsShadowLooksAsWhenDrawnAgain)
{
    // Without a clip, a shadowed shape is rasterised once into its layer and put over its shadow;
    // a clip covering everything takes the path that draws it a second time onto the picture.
    // Antialiased edges, a see-through colour, a blur and a backdrop: the two agree within one
    // level per channel.
    const auto draw = [](bool clipped) {
        QImage image(120, 90, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(240, 230, 200));
        QPainter painter(&image);
        GraphicsContext gc(painter, 45, 2);
        if (clipped)
            gc.clipToRect(Rect(-10, -10, 100, 100));
        gc.setShadow(Shadow{halfBlack, Point(3, -4), 5});
        gc.setLineWidth(3.5);
        QPainterPath curve;
        curve.moveTo(5, 5);
        curve.cubicTo(20, 40, 35, -10, 55, 38);
        gc.strokePath(curve, Color::rgb(0.1, 0.5, 0.9, 0.7));
        gc.fillEllipse(Rect(30, 8, 14, 11), red);
        return image;
    };
    const QImage once = draw(false);
    const QImage twice = draw(true);
    int largest = 0;
    for (int y = 0; y < once.height(); ++y) {
        for (int x = 0; x < once.width(); ++x) {
            const QRgb a = once.pixel(x, y);
            const QRgb b = twice.pixel(x, y);
            for (const int shift : {0, 8, 16, 24})
                largest = std::max(largest,
                                   std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
        }
    }
    EXPECT_LE(largest, 1);
    EXPECT_NE(once.pixel(40, 60), QColor(240, 230, 200).rgba()) << "the curve's shadow shows";
}
