// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/ShadowLayer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace scrivlet;

namespace {

// The shadow as plainly as it can be written: every tap of the Gaussian for every pixel, with
// bounds checks, in 64-bit integers. The tiled blur must give exactly this.
QImage referenceShadow(const QImage& layer, double blurRadius, const Color& color)
{
    const double sigma = std::clamp(std::isnan(blurRadius) ? 0 : blurRadius, 0.0, 128.0) / 2;
    std::vector<int64_t> half;
    for (int k = 0; sigma > 0 && k <= int(std::ceil(3 * sigma)); ++k) {
        const auto w = std::lround(std::exp(-double(k * k) / (2 * sigma * sigma)) * 4096);
        if (w == 0)
            break;
        half.push_back(w);
    }
    if (half.size() < 2)
        half = {1};
    const int reach = int(half.size()) - 1;
    int64_t total = 0;
    for (int k = -reach; k <= reach; ++k)
        total += half[size_t(std::abs(k))];

    const int w = layer.width();
    const int h = layer.height();
    const auto alpha = [&](int x, int y) -> int64_t {
        return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : qAlpha(layer.pixel(x, y));
    };
    std::vector<int64_t> across(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = -reach; k <= reach; ++k)
                across[size_t(y) * w + x] += alpha(x + k, y) * half[size_t(std::abs(k))];

    const auto channel = [](double v) { return int(std::lround(v * 255)); };
    QImage out(layer.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int64_t sum = 0;
            for (int k = -reach; k <= reach; ++k)
                if (y + k >= 0 && y + k < h)
                    sum += across[size_t(y + k) * w + x] * half[size_t(std::abs(k))];
            const int64_t blurred =
                std::min<int64_t>(255, (sum + total * total / 2) / (total * total));
            const int a = int((channel(color.alpha) * blurred + 127) / 255);
            out.setPixel(x, y,
                         qPremultiply(qRgba(channel(color.red), channel(color.green),
                                            channel(color.blue), a)));
        }
    }
    return out;
}

struct LayerCase {
    const char* name;
    QSize size;
    double inked; // share of pixels with alpha
    double blur;  // device pixels
    bool stray;   // some clear pixels carry colour, as a careless drawing can leave them
};

// A layer with `inked` of its pixels drawn at random alphas, in proper premultiplied colour.
QImage randomLayer(const LayerCase& c, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> chance(0, 1);
    std::uniform_int_distribution<int> level(1, 255);
    QImage layer(c.size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    for (int y = 0; y < layer.height(); ++y) {
        for (int x = 0; x < layer.width(); ++x) {
            if (chance(rng) < c.inked) {
                const int a = level(rng);
                layer.setPixel(x, y, qRgba(level(rng) % (a + 1), 0, a / 2, a));
            } else if (c.stray && chance(rng) < 0.05) {
                layer.setPixel(x, y, qRgba(level(rng), 0, 0, 0));
            }
        }
    }
    return layer;
}

// Renders the layer's shadow and checks it against the plain blur, pixel for pixel, and that
// every pixel left with anything lies in a reported part.
void expectPlainBlur(QImage layer, double blur)
{
    const Color color = Color::rgb(0.2, 0.4, 0.6, 0.7);
    const QImage expected = referenceShadow(layer, blur, color);
    const std::vector<QRect> inked = renderShadowLayer(layer, blur, color);
    for (int y = 0; y < layer.height(); ++y) {
        for (int x = 0; x < layer.width(); ++x) {
            const QRgb pixel = layer.pixel(x, y);
            ASSERT_EQ(pixel, expected.pixel(x, y)) << "at " << x << "," << y;
            const bool reported = std::any_of(inked.begin(), inked.end(),
                                              [&](const QRect& r) { return r.contains(x, y); });
            ASSERT_TRUE(pixel == 0 || reported) << "unreported ink at " << x << "," << y;
        }
    }
    for (const QRect& r : inked)
        EXPECT_TRUE(layer.rect().contains(r));
}

class ShadowLayerBlur : public testing::TestWithParam<LayerCase> {};

TEST_P(ShadowLayerBlur, MatchesThePlainBlurBitForBit)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        expectPlainBlur(randomLayer(GetParam(), seed), GetParam().blur);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Planes, ShadowLayerBlur,
    testing::Values(LayerCase{"Empty", QSize(40, 30), 0, 4, false},
                    LayerCase{"EmptyButStrayColour", QSize(40, 30), 0, 4, true},
                    LayerCase{"OnePixel", QSize(1, 1), 1, 4, false},
                    LayerCase{"SmallerThanTheKernel", QSize(3, 5), 0.5, 4, false},
                    LayerCase{"ThinStrip", QSize(1, 70), 0.3, 9, false},
                    LayerCase{"SparseOddSize", QSize(67, 45), 0.003, 4, true},
                    LayerCase{"Sparse", QSize(130, 90), 0.01, 4, false},
                    LayerCase{"HalfFull", QSize(50, 41), 0.5, 3, true},
                    LayerCase{"Dense", QSize(48, 64), 1, 4, false},
                    LayerCase{"NoBlur", QSize(33, 17), 0.2, 0, true},
                    LayerCase{"TinyBlur", QSize(29, 31), 0.05, 1, false},
                    LayerCase{"WideBlurSparse", QSize(90, 80), 0.002, 40, false},
                    LayerCase{"LargestBlur", QSize(230, 200), 0.0005, 1e9, false},
                    LayerCase{"LargestBlurDense", QSize(20, 20), 1, 128, false}),
    [](const testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

QImage clearLayer(int width, int height)
{
    QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    return layer;
}

void fill(QImage& layer, const QRect& r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            layer.setPixel(x, y, qRgba(200, 0, 0, 200));
}

TEST(ShadowLayer, ShapesOfMarksMatchThePlainBlur)
{
    // An outline: a wide empty inside, ink along the tile edges and across them.
    QImage outline = clearLayer(120, 90);
    for (const QRect& side :
         {QRect(8, 8, 100, 5), QRect(8, 77, 100, 5), QRect(8, 8, 5, 74), QRect(103, 8, 5, 74)})
        fill(outline, side);
    expectPlainBlur(outline, 4);
    // Ink near the top of the layer and again further down, out of each other's reach: the
    // part between them must read zeros, not what an earlier band left in the working rows.
    QImage rows = clearLayer(16, 80);
    fill(rows, QRect(0, 2, 16, 1));
    fill(rows, QRect(0, 40, 16, 1));
    expectPlainBlur(rows, 4);
    // Two dots far apart in a long thin layer.
    QImage dots = clearLayer(300, 12);
    fill(dots, QRect(3, 5, 1, 1));
    fill(dots, QRect(290, 6, 2, 2));
    expectPlainBlur(dots, 6);
}

TEST(ShadowLayer, NullLayerIsLeftAlone)
{
    QImage layer;
    EXPECT_TRUE(renderShadowLayer(layer, 4, Color::rgb(0, 0, 0)).empty());
    EXPECT_TRUE(layer.isNull());
}

TEST(ShadowLayer, OneDotInAWideLayerReportsOnlyItsNeighbourhood)
{
    // Marks' layers are mostly empty; the reported parts are what keeps compositing cheap.
    QImage layer(400, 300, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    layer.setPixel(200, 150, qRgba(255, 0, 0, 255));
    const std::vector<QRect> inked = renderShadowLayer(layer, 4, Color::rgb(0, 0, 0));
    QRect all;
    for (const QRect& r : inked)
        all |= r;
    EXPECT_TRUE(all.contains(QRect(200 - 6, 150 - 6, 13, 13)));
    EXPECT_LE(all.width(), 64);
    EXPECT_LE(all.height(), 64);
}

} // namespace
