// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/GraphicsContext.h"

#include "support/RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace scrivlet;
using namespace scrivlet::test;
using Rows = std::vector<std::string>;

TEST(GraphicsContext, UserSpaceGrowsUpFromTheBottomLeft)
{
    const QImage image = render(QSize(4, 4), [](GraphicsContext& gc) {
        gc.fillRect(Rect(0, 0, 4, 1), red);
        gc.fillRect(Rect(0, 3, 1, 1), red);
    });
    EXPECT_EQ(coverage(image), (Rows{"#...", "....", "....", "####"}));
    EXPECT_EQ(image.pixel(0, 3), redPixel);
}

// A 2x2-point device at two pixels per point, whether Qt scales (a 2x widget or an image with a
// ratio) or the context does (an export into a plain image): the same pixels either way.
class PixelScaleMapping : public testing::TestWithParam<double> {};

TEST_P(PixelScaleMapping, OnePointIsTwoDevicePixels)
{
    const QImage image = render({QSize(4, 4), 2, GetParam()}, [](GraphicsContext& gc) {
        gc.fillRect(Rect(0, 0, 1, 1), red);
        gc.fillRect(Rect(1.5, 1.5, 0.5, 0.5), red);
    });
    EXPECT_EQ(coverage(image), (Rows{"...#", "....", "##..", "##.."}));
}

INSTANTIATE_TEST_SUITE_P(ImageRatio, PixelScaleMapping, testing::Values(1.0, 2.0));

TEST(GraphicsContext, ScaleFactorFollowsNestedScalesAndRestores)
{
    for (const double imageRatio : {1.0, 2.0}) {
        SCOPED_TRACE(imageRatio);
        render({QSize(4, 4), 2, imageRatio}, [](GraphicsContext& gc) {
            EXPECT_DOUBLE_EQ(gc.scaleFactor(), 2);
            gc.save();
            gc.scale(2, 2);
            gc.translate(5, 7);
            EXPECT_DOUBLE_EQ(gc.scaleFactor(), 4);
            gc.save();
            gc.concat(AffineTransform{}.scale(0.25, 3));
            EXPECT_DOUBLE_EQ(gc.scaleFactor(), 1);
            gc.restore();
            EXPECT_DOUBLE_EQ(gc.scaleFactor(), 4);
            // A quarter turn keeps the scale; the bare matrix entry would read zero.
            gc.rotate(90);
            EXPECT_NEAR(gc.scaleFactor(), 4, 1e-12);
            gc.restore();
            EXPECT_DOUBLE_EQ(gc.scaleFactor(), 2);
        });
    }
}

struct LineCase {
    double pixelScale;
    double lineWidth;
    double deviceY; // where the line runs, in device pixels from the top
    Rows inked;
};

class LineWidthInDevicePixels : public testing::TestWithParam<LineCase> {};

TEST_P(LineWidthInDevicePixels, HairlineIsOneDevicePixelAtEveryScale)
{
    const LineCase c = GetParam();
    const double y = (8 - c.deviceY) / c.pixelScale;
    const QImage image =
        render({QSize(1, 8), c.pixelScale, c.pixelScale}, [&](GraphicsContext& gc) {
            gc.setLineWidth(c.lineWidth);
            QPainterPath line;
            line.moveTo(-1, y);
            line.lineTo(2, y);
            gc.strokePath(line, red);
        });
    EXPECT_EQ(coverage(image), c.inked);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, LineWidthInDevicePixels,
    testing::Values(LineCase{1, 0, 5.5, {".", ".", ".", ".", ".", "#", ".", "."}},
                    LineCase{2, 0, 5.5, {".", ".", ".", ".", ".", "#", ".", "."}},
                    // A one-point line, for contrast, is two device pixels at 2x.
                    LineCase{2, 1, 6, {".", ".", ".", ".", ".", "#", "#", "."}}));

struct JoinCase {
    LineJoin join;
    double miterLimit;
    bool tipInked;
};

class CornerJoins : public testing::TestWithParam<JoinCase> {};

TEST_P(CornerJoins, MiterLimitIsTheMiterLengthOverTheWidth)
{
    // A right-angle corner at (8, 9), four points wide: the miter's tip is at (10, 11), the
    // bevel runs from (8, 11) to (10, 9). Pixel (9, 1) covers only the miter's tip. A right
    // angle's miter is √2 widths long.
    const JoinCase c = GetParam();
    const QImage image = render(QSize(12, 12), [&](GraphicsContext& gc) {
        gc.setLineWidth(4);
        gc.setLineJoin(c.join);
        gc.setMiterLimit(c.miterLimit);
        QPainterPath corner;
        corner.moveTo(1, 9);
        corner.lineTo(8, 9);
        corner.lineTo(8, 2);
        gc.strokePath(corner, red);
    });
    EXPECT_EQ(image.pixel(8, 2), redPixel);
    EXPECT_EQ(alphaAt(image, 9, 1), c.tipInked ? 255 : 0);
}

INSTANTIATE_TEST_SUITE_P(Joins, CornerJoins,
                         testing::Values(JoinCase{LineJoin::Miter, 10, true},
                                         JoinCase{LineJoin::Miter, 1.5, true},
                                         JoinCase{LineJoin::Miter, 1.3, false},
                                         JoinCase{LineJoin::Bevel, 10, false},
                                         JoinCase{LineJoin::Round, 10, false}));

TEST(GraphicsContext, SaveAndRestoreCoverShadowLineStyleAndClip)
{
    const Shadow outer{Color::rgb(0, 0, 0, 0.5), Point(1, -1), 2};
    const QImage image = render(QSize(4, 4), [&](GraphicsContext& gc) {
        gc.setLineWidth(3);
        gc.setShadow(outer);
        gc.save();
        gc.setLineWidth(5);
        gc.setShadow(Shadow{red, Point(4, 4), 0});
        gc.clipToRect(Rect(0, 0, 1, 1));
        gc.save();
        gc.clearShadow();
        EXPECT_FALSE(gc.shadow().has_value());
        gc.restore();
        EXPECT_EQ(gc.shadow()->offset, Point(4, 4));
        gc.restore();
        EXPECT_EQ(gc.lineWidth(), 3);
        EXPECT_EQ(gc.shadow(), outer);
        // A restore too many is ignored rather than unwinding the context's own set-up.
        gc.restore();
        gc.clearShadow();
        gc.fillRect(Rect(0, 0, 4, 4), red);
    });
    EXPECT_EQ(coverage(image), (Rows{"####", "####", "####", "####"}));
}

TEST(GraphicsContext, HandsThePainterBackAsItCame)
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(1, 0);
    const QTransform before = painter.worldTransform();
    {
        GraphicsContext gc(painter, 4, 1);
        gc.save();
        gc.scale(3, 3);
        gc.clipToRect(Rect(0, 0, 1, 1));
    }
    EXPECT_EQ(painter.worldTransform(), before);
    EXPECT_FALSE(painter.hasClipping());
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
}

struct RuleCase {
    bool clip;
    FillRule rule;
    Rows expected;
};

class FillRules : public testing::TestWithParam<RuleCase> {};

TEST_P(FillRules, NestedSameDirectionSquaresLeaveAHoleOnlyUnderEvenOdd)
{
    const RuleCase c = GetParam();
    QPainterPath nested;
    nested.addRect(QRectF(0, 0, 6, 6));
    nested.addRect(QRectF(2, 2, 2, 2));
    const QImage image = render(QSize(6, 6), [&](GraphicsContext& gc) {
        if (c.clip) {
            gc.clipToPath(nested, c.rule);
            gc.fillRect(Rect(0, 0, 6, 6), red);
        } else {
            gc.fillPath(nested, red, c.rule);
        }
    });
    EXPECT_EQ(coverage(image), c.expected);
}

const Rows solid{"######", "######", "######", "######", "######", "######"};
const Rows holed{"######", "######", "##..##", "##..##", "######", "######"};

INSTANTIATE_TEST_SUITE_P(Rules, FillRules,
                         testing::Values(RuleCase{true, FillRule::NonZero, solid},
                                         RuleCase{true, FillRule::EvenOdd, holed},
                                         RuleCase{false, FillRule::NonZero, solid},
                                         RuleCase{false, FillRule::EvenOdd, holed}));

TEST(GraphicsContext, ClipsIntersect)
{
    const QImage image = render(QSize(4, 4), [](GraphicsContext& gc) {
        gc.clipToRect(Rect(0, 0, 3, 4));
        QPainterPath upper;
        upper.addRect(QRectF(1, 2, 3, 2));
        gc.clipToPath(upper);
        gc.fillRect(Rect(0, 0, 4, 4), red);
    });
    EXPECT_EQ(coverage(image), (Rows{".##.", ".##.", "....", "...."}));
}

struct InsideCase {
    Rect limit;
    Rows expected;
};

class StrokeInside : public testing::TestWithParam<InsideCase> {};

TEST_P(StrokeInside, DrawsTheInnerHalfAndKeepsTheLineWidth)
{
    QPainterPath square;
    square.addRect(QRectF(1, 1, 4, 4));
    const QImage image = render(QSize(6, 6), [&](GraphicsContext& gc) {
        gc.setLineWidth(1);
        gc.strokeInside(square, red, GetParam().limit);
        EXPECT_EQ(gc.lineWidth(), 1);
        // Nor does the clip outlive the call.
        gc.fillRect(Rect(0, 0, 1, 1), red);
    });
    EXPECT_EQ(coverage(image), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, StrokeInside,
    testing::Values(
        InsideCase{Rect(), {"......", ".####.", ".#..#.", ".#..#.", ".####.", "#....."}},
        InsideCase{Rect(0, 0, 3, 6), {"......", ".##...", ".#....", ".#....", ".##...", "#....."}},
        // A rectangle with no area limits nothing.
        InsideCase{Rect(0, 0, 3, 0),
                   {"......", ".####.", ".#..#.", ".#..#.", ".####.", "#....."}}));

TEST(GraphicsContext, ImagesAppearUpright)
{
    QImage picture(2, 2, QImage::Format_ARGB32_Premultiplied);
    picture.setPixel(0, 0, 0xffff0000);
    picture.setPixel(1, 0, 0xff00ff00);
    picture.setPixel(0, 1, 0xff0000ff);
    picture.setPixel(1, 1, 0x00000000);
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const int n = int(2 * scale);
        const QImage image = render({QSize(n, n), scale, scale}, [&](GraphicsContext& gc) {
            gc.drawImage(picture, Rect(0, 0, 2, 2));
        });
        const QImage expected = picture.scaled(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                EXPECT_EQ(image.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
    }
}

// An image that lands pixel for pixel at half a device pixel goes to the same whole pixels
// wherever the device's origin lies: a mark drawn into a raster of its own, partly above or left
// of the raster's corner, must match the same mark drawn into the whole picture.
TEST(GraphicsContext, AnImageOnAHalfPixelLandsAlikeOnEitherSideOfTheOrigin)
{
    struct Case {
        double scale;
        double x;
        Rows expected;
    };
    const Case cases[] = {
        {1, -0.5, {"####...."}},
        {1, 3.5, {"....####"}},
        // A quarter point is half a pixel at two pixels per point.
        {2, -0.25, {"####....", "####...."}},
        {2, 1.75, {"....####", "....####"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " px/pt at x " + std::to_string(c.x));
        QImage picture(4, int(c.scale), QImage::Format_ARGB32_Premultiplied);
        picture.fill(0xffff0000);
        const QImage image = render({QSize(8, int(c.scale)), c.scale}, [&](GraphicsContext& gc) {
            gc.drawImage(picture, Rect(c.x, 0, 4 / c.scale, 1));
        });
        EXPECT_EQ(coverage(image), c.expected);
    }
}

TEST(GraphicsContext, ImageOpacityScalesItsAlpha)
{
    QImage picture(1, 1, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0xffff0000);
    const QImage image = render(
        QSize(1, 1), [&](GraphicsContext& gc) { gc.drawImage(picture, Rect(0, 0, 1, 1), 0.5); });
    EXPECT_NEAR(alphaAt(image, 0, 0), 128, 1);
}

struct AlignCase {
    double pixelScale;
    Point shift;
    Rect in;
    Rect out;
};

class AlignToPixels : public testing::TestWithParam<AlignCase> {};

TEST_P(AlignToPixels, MovesEveryEdgeToTheNearestDevicePixel)
{
    const AlignCase c = GetParam();
    // Twelve device pixels tall, so the flip lands on a pixel boundary at every scale here.
    render({QSize(12, 12), c.pixelScale}, [&](GraphicsContext& gc) {
        gc.translate(c.shift.x, c.shift.y);
        const Rect r = gc.alignToPixels(c.in);
        EXPECT_NEAR(r.x(), c.out.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.out.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.out.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.out.height(), 1e-9);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Scales, AlignToPixels,
    testing::Values(AlignCase{1, {}, Rect(0.4, 0.6, 2.3, 1.8), Rect(0, 1, 3, 1)},
                    AlignCase{1, {0.25, 0}, Rect(0, 0, 1, 1), Rect(-0.25, 0, 1, 1)},
                    AlignCase{2, {}, Rect(0.3, 0.6, 1.0, 1.1), Rect(0.5, 0.5, 1, 1)},
                    // 1.5..3 and 9..10.5 device pixels; a half goes to the larger device
                    // coordinate, which is downward on screen.
                    AlignCase{
                        1.5, {}, Rect(1, 1, 1, 1), Rect(4.0 / 3, 2.0 / 3, 2.0 / 3, 4.0 / 3)}));
