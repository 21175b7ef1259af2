// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/ui/View.h"
#include "support/ProbeMark.h"
#include "support/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivlet;
using scrivlet::test::ProbeMark;

namespace {

// A view on a screen with `scale` device pixels per point, aligning as the canvas does.
class ScaledView final : public View {
public:
    explicit ScaledView(double scale) : m_scale(scale) {}
    Rect frame() const override { return {0, 0, 100, 100}; }
    Rect centerScanRect(const Rect& r) const override
    {
        const double x0 = std::round(r.minX() * m_scale) / m_scale;
        const double y0 = std::round(r.minY() * m_scale) / m_scale;
        return {x0, y0, std::round(r.maxX() * m_scale) / m_scale - x0,
                std::round(r.maxY() * m_scale) / m_scale - y0};
    }

private:
    double m_scale;
};

QImage renderAt(double scale, int points, const std::function<void(GraphicsContext&)>& draw)
{
    const int px = int(points * scale);
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    {
        GraphicsContext gc(painter, points, scale);
        draw(gc);
    }
    return image;
}

// First row (counting down from `fromRow`) whose pixel in column x is fully clear.
int firstClearRowBelow(const QImage& image, int x, int fromRow)
{
    for (int y = fromRow; y < image.height(); ++y)
        if (qAlpha(image.pixel(x, y)) == 0)
            return y;
    return image.height();
}

} // namespace

TEST(GraphicDrawing, HandleIsABlueDiscWithWhiteRimAndAFixedShadow)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const ScaledView view(scale);
        auto mark = ProbeMark::make({10, 10}, {30, 10});
        const QImage image =
            renderAt(scale, 40, [&](GraphicsContext& gc) { mark->drawHandlesInView(gc, &view); });
        const int s = int(scale);
        // Centre of handle 0 at (10, 10) points: device (10s, (40 - 10)s).
        EXPECT_EQ(image.pixel(10 * s, 30 * s), qRgb(11, 106, 255));
        EXPECT_EQ(image.pixel(30 * s, 30 * s), qRgb(11, 106, 255));
        // The hidden handle 2 (at the creation point, under handle 0) adds nothing elsewhere,
        // and nothing is drawn far from the handles.
        EXPECT_EQ(qAlpha(image.pixel(20 * s, 30 * s)), 0);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // The rim is white: just inside the disc's right edge (radius 5 points).
        const QRgb rim = image.pixel(int(14.6 * s), 30 * s);
        EXPECT_GT(qRed(rim), 200);
        EXPECT_GT(qGreen(rim), 200);
        // The shadow lies one device pixel lower and blurs by 2 device pixels whatever the scale:
        // it ends the same few device pixels under the disc at 1x and 2x.
        const int discBottom = int(35 * scale);
        const int clear = firstClearRowBelow(image, 10 * s, discBottom);
        EXPECT_GT(clear, discBottom + 1);
        EXPECT_LE(clear, discBottom + 5);
        EXPECT_GT(qAlpha(image.pixel(10 * s, discBottom + 1)), 0);
    }
}

TEST(GraphicDrawing, HandlesWithoutAViewDrawNothingVisible)
{
    auto mark = ProbeMark::make({10, 10}, {30, 10});
    const QImage image =
        renderAt(1, 40, [&](GraphicsContext& gc) { mark->drawHandlesInView(gc, nullptr); });
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

TEST(GraphicDrawing, MarkShadowScalesWithTheContext)
{
    // A 10-point square body; the shadow is offset by one device pixel per scale step and blurred
    // by two, so at 2x it reaches twice as many device pixels below the body, and more below than
    // above.
    int reach[3] = {};
    for (int scale : {1, 2}) {
        auto mark = ProbeMark::make({10, 10}, {20, 20});
        mark->setHasShadow(true);
        mark->setColor(Color::rgb(1, 0, 0));
        const QImage image = renderAt(scale, 30, [&](GraphicsContext& gc) {
            mark->drawContentsInView(gc, {}, false, false);
        });
        const int column = 15 * scale;
        const int bottom = 20 * scale;  // first device row under the body
        const int top = 10 * scale - 1; // last device row above the body
        EXPECT_EQ(image.pixel(column, bottom - 1), qRgb(255, 0, 0));
        reach[scale] = firstClearRowBelow(image, column, bottom) - bottom;
        const int below = qAlpha(image.pixel(column, bottom + scale));
        const int above = qAlpha(image.pixel(column, top - scale));
        EXPECT_GT(below, above) << "scale " << scale;
        EXPECT_EQ(qRed(image.pixel(column, bottom + scale)), 0); // black shadow
    }
    EXPECT_GT(reach[1], 1);
    EXPECT_GE(reach[2], 2 * reach[1] - 1);
    EXPECT_LE(reach[2], 2 * reach[1] + 1);
}
