// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/RoundStroke.h"

#include "support/RenderTestSupport.h"

#include <QImage>
#include <QPainterPath>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace scrivlet;

namespace {

constexpr QRgb opaqueRed = 0xffff0000;

QImage clearLayer(QSize size)
{
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    return layer;
}

QPainterPath polyline(const std::vector<QPointF>& points)
{
    QPainterPath path(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

// How far the drawn alpha lies from the true coverage: the worst pixel and the mean over the
// pixels either of them touches.
struct Error {
    int worst = 0;
    double mean = 0;
};

Error errorAgainstTruth(const QImage& drawn, const QPainterPath& path, double width,
                        const QTransform& toLayer)
{
    const std::vector<int> truth =
        test::trueRoundStrokeCoverage(path, width, toLayer, drawn.size());
    Error e;
    int touched = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const int a = test::alphaAt(drawn, x, y);
            const int t = truth[size_t(y) * size_t(drawn.width()) + size_t(x)];
            if (a == 0 && t == 0)
                continue;
            ++touched;
            e.worst = std::max(e.worst, std::abs(a - t));
            e.mean += std::abs(a - t);
        }
    e.mean /= std::max(1, touched);
    return e;
}

struct StrokeCase {
    const char* name;
    std::function<QPainterPath()> path;
    double width;
    QTransform toLayer;
};

// A scribble that runs over itself many times, like a pen stroke drawn fast.
QPainterPath scribble()
{
    std::mt19937 rng(5);
    std::normal_distribution<double> step(0, 3);
    std::vector<QPointF> points{{20, 20}};
    for (int i = 0; i < 60; ++i)
        points.push_back(points.back() + QPointF(0.4 + step(rng) * 0.3, step(rng)));
    QPainterPath path(points[0]);
    for (size_t i = 1; i + 1 < points.size(); i += 2)
        path.quadTo(points[i], (points[i] + points[i + 1]) / 2);
    return path;
}

const StrokeCase strokeCases[] = {
    {"level line",
     [] {
         return polyline({{4, 20}, {36, 20.3}});
     },
     6,
     {}},
    {"steep line",
     [] {
         return polyline({{10, 3}, {16, 37}});
     },
     5,
     {}},
    {"diagonal",
     [] {
         return polyline({{4, 4}, {36, 36}});
     },
     7,
     {}},
    {"dot",
     [] {
         return polyline({{20, 20}, {20, 20}});
     },
     9,
     {}},
    {"hairpin",
     [] {
         return polyline({{6, 20}, {34, 20}, {10, 21}});
     },
     6,
     {}},
    {"sharp V",
     [] {
         return polyline({{4, 36}, {20, 6}, {36, 36}});
     },
     5,
     {}},
    {"circle",
     [] {
         QPainterPath p;
         p.addEllipse(QPointF(20, 20), 12, 9);
         return p;
     },
     4,
     {}},
    {"two subpaths crossing",
     [] {
         QPainterPath p = polyline({{4, 4}, {36, 36}});
         p.moveTo(36, 4);
         p.lineTo(4, 36);
         return p;
     },
     6,
     {}},
    {"scribble", scribble, 5, {}},
    // The context's y-up points at 2x, as on a high-density display.
    {"scribble at 2x, y up", scribble, 2.5, QTransform(2, 0, 0, -2, -30, 90)},
    {"rotated",
     [] {
         return polyline({{8, 8}, {30, 12}, {12, 30}});
     },
     4, QTransform().translate(20, 20).rotate(30).translate(-20, -20)},
};

} // namespace

TEST(RoundStroke, CoverageStaysWithinAFewLevelsOfTheTruth)
{
    for (const StrokeCase& c : strokeCases) {
        SCOPED_TRACE(c.name);
        const QPainterPath path = c.path();
        QImage layer = clearLayer({40, 40});
        ASSERT_TRUE(drawRoundStroke(layer, path, c.toLayer, c.width, opaqueRed));
        const Error e = errorAgainstTruth(layer, path, c.width, c.toLayer);
        // The truth is measured at 16 x 16 points a pixel, itself a level or two off.
        EXPECT_LE(e.worst, 12);
        EXPECT_LT(e.mean, 2.5);
    }
}

// Qt fills the stroke's outline, which overlaps itself wherever the stroke runs back over
// itself and cuts into the inside of tight bends: on a scribble it lies much further from the
// true coverage than the drawing from distances does.
TEST(RoundStroke, ScribbleComesCloserToTheTruthThanQtsOutline)
{
    const QPainterPath path = scribble();
    QImage ours = clearLayer({40, 40});
    ASSERT_TRUE(drawRoundStroke(ours, path, {}, 5, opaqueRed));
    QImage qt = clearLayer({40, 40});
    {
        QPainter p(&qt);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(opaqueRed), 5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(path, pen);
    }
    const Error mine = errorAgainstTruth(ours, path, 5, {});
    const Error theirs = errorAgainstTruth(qt, path, 5, {});
    EXPECT_LT(mine.worst, theirs.worst);
    EXPECT_LT(mine.mean, theirs.mean);
}

TEST(RoundStroke, EveryPixelIsTheColourAtItsCoverageOverlapsCountOnceAndInkIsReported)
{
    // Half-transparent blue, premultiplied: a pixel the stroke covers twice must not darken.
    const QRgb blue = qPremultiply(qRgba(40, 80, 200, 128));
    QImage layer = clearLayer({40, 40});
    std::vector<QRect> inked;
    ASSERT_TRUE(drawRoundStroke(layer, scribble(), {}, 5, blue, &inked));
    int full = 0;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x) {
            const QRgb p = layer.pixel(x, y);
            const int a = qAlpha(p);
            ASSERT_LE(a, qAlpha(blue)) << x << ", " << y;
            if (a == qAlpha(blue)) {
                EXPECT_EQ(p, blue) << x << ", " << y;
                ++full;
            }
            // Each channel is the colour's scaled by the same coverage.
            if (a > 0) {
                // ...and lies in the parts said to be inked.
                EXPECT_TRUE(std::any_of(inked.begin(), inked.end(),
                                        [&](const QRect& r) { return r.contains(x, y); }))
                    << x << ", " << y;
                const double coverage = double(a) / qAlpha(blue);
                EXPECT_NEAR(qBlue(p), qBlue(blue) * coverage, 1.5) << x << ", " << y;
                EXPECT_NEAR(qRed(p), qRed(blue) * coverage, 1.5) << x << ", " << y;
            }
        }
    EXPECT_GT(full, 100);
}

TEST(RoundStroke, PixelsBeyondTheLayerAreLeftAloneAndOnlyTheStrokeIsDrawn)
{
    // A stroke running off every side of a small layer, and pixels already set far from it.
    QImage layer = clearLayer({24, 16});
    const QPainterPath path = polyline({{-10, 8}, {40, 8}});
    ASSERT_TRUE(drawRoundStroke(layer, path, {}, 4, opaqueRed));
    for (int x = 0; x < layer.width(); ++x) {
        EXPECT_EQ(layer.pixel(x, 8), opaqueRed);
        EXPECT_EQ(layer.pixel(x, 7), opaqueRed);
        EXPECT_EQ(layer.pixel(x, 2), 0u);
        EXPECT_EQ(layer.pixel(x, 13), 0u);
    }
}

TEST(RoundStroke, RefusesWhatItCannotDrawAsWellAsQtAndDrawsNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Refusal {
        const char* name;
        QPainterPath path;
        double width;
        QTransform toLayer;
    };
    const QPainterPath line = polyline({{4, 4}, {20, 12}});
    const Refusal refusals[] = {
        {"stretched", line, 4, QTransform::fromScale(2, 1)},
        {"skewed", line, 4, QTransform(1, 0.3, 0, 1, 0, 0)},
        {"projective", line, 4, QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1)},
        {"thinner than two pixels", line, 1.5, {}},
        {"zero width", line, 0, {}},
        {"width not a number", line, nan, {}},
        {"endless width", line, inf, {}},
        {"translation not a number", line, 4, QTransform(1, 0, 0, 1, nan, 0)},
        {"point far beyond any layer", polyline({{4, 4}, {1e12, 12}}), 4, {}},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        QImage layer = clearLayer({24, 24});
        EXPECT_FALSE(drawRoundStroke(layer, r.path, r.toLayer, r.width, opaqueRed));
        for (int y = 0; y < layer.height(); ++y)
            for (int x = 0; x < layer.width(); ++x)
                ASSERT_EQ(layer.pixel(x, y), 0u);
    }
    QImage other(8, 8, QImage::Format_RGB32);
    EXPECT_FALSE(drawRoundStroke(other, line, {}, 4, opaqueRed));
}

TEST(RoundStroke, PartsFarFromTheLayerCostNothingAndAPathOutOfAllProportionIsLeftToQt)
{
    // A level line across the layer, reached after 100,000 lines far away from it: the far
    // part is passed over, the line drawn as it would be alone.
    QPainterPath far(QPointF(-5e5, -5e5));
    for (int i = 0; i < 100000; ++i)
        far.lineTo(-5e5 + (i % 2) * 1e5, -5e5 + i);
    far.lineTo(-10, 20);
    far.lineTo(50, 20);
    QImage layer = clearLayer({40, 40});
    ASSERT_TRUE(drawRoundStroke(layer, far, {}, 6, opaqueRed));
    QImage alone = clearLayer({40, 40});
    ASSERT_TRUE(drawRoundStroke(alone, polyline({{-10, 20}, {50, 20}}), {}, 6, opaqueRed));
    EXPECT_EQ(layer, alone);

    // 70,000 curves, each swinging across the layer and cut into some 36 lines there: past the
    // budget of lines, Qt strokes the path instead.
    QPainterPath wild(QPointF(20, 20));
    for (int i = 0; i < 70000; ++i)
        wild.cubicTo(QPointF(0, 0), QPointF(40, 40), QPointF(20, 20 + i % 2));
    QImage untouched = clearLayer({40, 40});
    EXPECT_FALSE(drawRoundStroke(untouched, wild, {}, 6, opaqueRed));
    EXPECT_EQ(untouched, clearLayer({40, 40}));
}
