// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/content/ImageOperations.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace scrivlet;

namespace {

QImage filled(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(c);
    return image;
}

// The mosaic worked out the slow, obvious way: extend the edges, blur every pixel with the 3 × 3
// Gaussian of sigma 0.5, average the blurred pixels of each cell, round. Cells are given by
// their edges.
QImage referenceMosaic(const QImage& src, const std::vector<int>& xs, const std::vector<int>& ys)
{
    const int w = src.width();
    const int h = src.height();
    const double side = std::exp(-2.0) / (1 + 2 * std::exp(-2.0));
    const double weights[3] = {side, 1 - 2 * side, side};
    const auto channel = [&](int x, int y, int c) {
        const QRgb p = src.pixel(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
        const int v[4] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
        return double(v[c]);
    };
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (size_t r = 0; r + 1 < ys.size(); ++r)
        for (size_t c = 0; c + 1 < xs.size(); ++c) {
            std::array<double, 4> sum{};
            for (int y = ys[r]; y < ys[r + 1]; ++y)
                for (int x = xs[c]; x < xs[c + 1]; ++x)
                    for (int ch = 0; ch < 4; ++ch)
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                sum[ch] +=
                                    weights[dx + 1] * weights[dy + 1] * channel(x + dx, y + dy, ch);
            const double n = double(xs[c + 1] - xs[c]) * (ys[r + 1] - ys[r]);
            const auto v = [&](int ch) { return int(std::lround(sum[ch] / n)); };
            const QRgb colour = qRgba(v(0), v(1), v(2), v(3));
            for (int y = ys[r]; y < ys[r + 1]; ++y)
                for (int x = xs[c]; x < xs[c + 1]; ++x)
                    out.setPixel(x, y, colour);
        }
    return out;
}

// Every pixel of `image` as 0xAARRGGBB, for readable failures.
std::vector<QRgb> pixelsOf(const QImage& image)
{
    std::vector<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(image.pixel(x, y));
    return out;
}

} // namespace

TEST(PixelateImage, CellsAreLaidOutFromTheCentre)
{
    // 25 × 13: column edges at ⌊25/2⌋ = 12 and every 10 from there (2, 12, 22), row edges at
    // ⌊13/2⌋ = 6 from the top. Each of those cells is painted its own colour, so every edge of
    // the grid is also an edge of the picture's content.
    const std::vector<int> xs{0, 2, 12, 22, 25};
    const std::vector<int> ys{0, 6, 13};
    QImage src(25, 13, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&src);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        int k = 0;
        for (size_t r = 0; r + 1 < ys.size(); ++r)
            for (size_t c = 0; c + 1 < xs.size(); ++c, ++k)
                p.fillRect(QRect(QPoint(xs[c], ys[r]), QPoint(xs[c + 1] - 1, ys[r + 1] - 1)),
                           QColor::fromHsv(k * 45, 200, 120 + 15 * k, k == 3 ? 128 : 255));
    }
    const Picture mosaic = pixelateImage(Picture(src, {12.5, 6.5}));
    ASSERT_FALSE(mosaic.isNull());
    EXPECT_EQ(mosaic.pixels().size(), src.size());
    EXPECT_EQ(mosaic.pointSize(), Size(12.5, 6.5));
    EXPECT_EQ(pixelsOf(mosaic.pixels()), pixelsOf(referenceMosaic(src, xs, ys)));
    // And the grid really is there: a cell differs from its neighbour.
    EXPECT_NE(mosaic.pixels().pixel(1, 0), mosaic.pixels().pixel(2, 0));
    EXPECT_NE(mosaic.pixels().pixel(2, 5), mosaic.pixels().pixel(2, 6));
}

TEST(PixelateImage, GridMatchesTheReferenceOnBusyPictures)
{
    // Sizes whose halves fall on every remainder, including cells narrower than the blur, and a
    // tall one whose rows of cells are shared out among several threads.
    const QSize sizes[] = {{1, 1},   {3, 2},   {20, 1},  {21, 9},
                           {37, 24}, {10, 10}, {11, 31}, {23, 1205}};
    for (QSize size : sizes) {
        QImage src(size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int a = (x * 37 + y * 11) % 256;
                src.setPixel(
                    x, y,
                    qPremultiply(qRgba((x * 53) % 256, (y * 97) % 256, (x * y * 13) % 256, a)));
            }
        std::vector<int> xs{0}, ys{0};
        for (int e = (size.width() / 2) % 10; e < size.width(); e += 10)
            if (e > 0)
                xs.push_back(e);
        for (int e = (size.height() / 2) % 10; e < size.height(); e += 10)
            if (e > 0)
                ys.push_back(e);
        xs.push_back(size.width());
        ys.push_back(size.height());
        const QImage expected = referenceMosaic(src, xs, ys);
        const QImage got = pixelateImage(Picture::fromPixels(src)).pixels();
        // The two sum in different orders; allow one step of rounding at a half.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb e = expected.pixel(x, y);
                const QRgb g = got.pixel(x, y);
                EXPECT_LE(std::abs(qRed(e) - qRed(g)) + std::abs(qGreen(e) - qGreen(g)) +
                              std::abs(qBlue(e) - qBlue(g)) + std::abs(qAlpha(e) - qAlpha(g)),
                          1)
                    << size.width() << "x" << size.height() << " at " << x << "," << y;
            }
    }
}

TEST(PixelateImage, BlurLeaksAcrossACellEdgeByTheGaussianWeight)
{
    // 20 × 1, black then white at the cell edge x = 10. Only the pixels next to the edge take
    // 10.65 % of their neighbour (the 0.5-pixel Gaussian), so the cells average to 255 × 0.1065
    // / 10 = 2.7 and 255 − 2.7.
    QImage src(20, 1, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 20; ++x)
        src.setPixel(x, 0, x < 10 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    const QImage out = pixelateImage(Picture::fromPixels(src)).pixels();
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(out.pixel(x, 0), x < 10 ? qRgb(3, 3, 3) : qRgb(252, 252, 252)) << x;
}

TEST(PixelateImage, EdgesAreExtendedNotFadedAndFlatAreasStayFlat)
{
    // The clamp means an opaque picture gives an opaque mosaic up to its edges, and a flat
    // colour comes back unchanged everywhere.
    const QColor colour(40, 160, 220);
    const QImage out = pixelateImage(Picture(filled(33, 17, colour), {16.5, 8.5})).pixels();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            ASSERT_EQ(out.pixel(x, y), colour.rgba()) << x << "," << y;
}

TEST(PixelateImage, NullPictureGivesNull)
{
    EXPECT_TRUE(pixelateImage(Picture()).isNull());
}

struct SnapshotCase {
    const char* name;
    QSize pixels;
    double pixelsPerPoint;
    std::vector<QPoint> clear; // pixels made fully transparent
    QRgb clearValue;           // what "clear" pixels get
    bool expected;
};

TEST(IsWindowSnapshot, LooksAtTheBottomLeftPoint)
{
    const QRgb none = qRgba(0, 0, 0, 0);
    const QRgb faint = qRgba(0, 0, 0, 1);
    const SnapshotCase cases[] = {
        {"1x bottom-left clear", {6, 4}, 1, {{0, 3}}, none, true},
        {"1x top-left clear only", {6, 4}, 1, {{0, 0}}, none, false},
        {"1x bottom-right clear only", {6, 4}, 1, {{5, 3}}, none, false},
        {"1x bottom-left almost clear", {6, 4}, 1, {{0, 3}}, faint, false},
        {"2x block clear", {6, 4}, 2, {{0, 2}, {1, 2}, {0, 3}, {1, 3}}, none, true},
        {"2x block but one pixel", {6, 4}, 2, {{0, 2}, {1, 2}, {0, 3}}, none, false},
        {"2x bottom row only", {6, 4}, 2, {{0, 3}, {1, 3}}, none, false},
        {"1x single pixel picture", {1, 1}, 1, {{0, 0}}, none, true},
    };
    for (const auto& c : cases) {
        QImage image = filled(c.pixels.width(), c.pixels.height(), Qt::white);
        for (QPoint p : c.clear)
            image.setPixel(p, c.clearValue);
        EXPECT_EQ(isWindowSnapshot(Picture::fromPixels(image, c.pixelsPerPoint)), c.expected)
            << c.name;
    }
    EXPECT_FALSE(isWindowSnapshot(Picture()));
}

TEST(IsWindowSnapshot, ReadsAnyPixelFormat)
{
    // A capture as it comes from a file: straight alpha, not premultiplied.
    QImage image(4, 4, QImage::Format_RGBA8888);
    image.fill(QColor(10, 20, 30));
    image.setPixelColor(0, 3, QColor(10, 20, 30, 0));
    EXPECT_TRUE(isWindowSnapshot(Picture::fromPixels(image)));
    EXPECT_FALSE(
        isWindowSnapshot(Picture::fromPixels(image.convertToFormat(QImage::Format_RGB32))));
}

TEST(TintImageWithColor, ColoursWhatIsThereAndKeepsTheClearParts)
{
    QImage src(3, 1, QImage::Format_ARGB32_Premultiplied);
    src.setPixel(0, 0, qRgba(200, 10, 10, 255));
    src.setPixel(1, 0, qPremultiply(qRgba(10, 200, 10, 128)));
    src.setPixel(2, 0, qRgba(0, 0, 0, 0));
    const Picture source(src, {1.5, 0.5});

    const Picture opaque = tintImageWithColor(source, Color::rgb(0, 0, 1));
    EXPECT_EQ(opaque.pointSize(), Size(1.5, 0.5));
    const QImage o = opaque.pixels().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(o.pixel(0, 0), qRgba(0, 0, 255, 255));
    EXPECT_EQ(o.pixel(1, 0), qRgba(0, 0, 128, 128)); // premultiplied blue at the source's cover
    EXPECT_EQ(o.pixel(2, 0), qRgba(0, 0, 0, 0));

    // A half-transparent tint mixes with what is there: c = tint × αd + d × (1 − αt).
    const QImage h = tintImageWithColor(source, Color::rgb(0, 0, 1, 0.5))
                         .pixels()
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb half = h.pixel(0, 0);
    EXPECT_NEAR(qRed(half), 100, 1);
    EXPECT_NEAR(qGreen(half), 5, 1);
    EXPECT_NEAR(qBlue(half), 133, 1);
    EXPECT_EQ(qAlpha(half), 255);
    EXPECT_EQ(h.pixel(2, 0), qRgba(0, 0, 0, 0));
    EXPECT_TRUE(tintImageWithColor(Picture(), Color::rgb(1, 0, 0)).isNull());
}
