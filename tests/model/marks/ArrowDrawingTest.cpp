// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ModelConstants.h"
#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/RenderTestSupport.h"
#include "support/SettingsGuard.h"

#include <gtest/gtest.h>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

constexpr QSize tiny{16, 16};

template <typename T> std::shared_ptr<T> make(Point from, Point to, double size, bool shadow)
{
    auto mark = std::static_pointer_cast<T>(T::descriptor().create(from));
    HandleArray h = mark->handles();
    h[1] = to;
    mark->setHandles(h);
    mark->setSize(size);
    mark->setHasShadow(shadow);
    mark->setColor(red);
    return mark;
}

QImage draw(const Arrow& mark)
{
    return render(tiny,
                  [&](GraphicsContext& gc) { mark.drawContentsInView(gc, {}, false, false); });
}

} // namespace

TEST(ArrowDrawing, LineIsAFilledBandBetweenItsEnds)
{
    // Size 0: 2 points wide around y = 8 (y up), from x = 2 to x = 14, no caps.
    const auto line = make<ArrowLine>({2, 8}, {14, 8}, 0, false);
    const QImage image = draw(*line);
    std::vector<std::string> expected(16, std::string(16, '.'));
    expected[7] = expected[8] = "..############..";
    EXPECT_EQ(coverage(image), expected);
    EXPECT_EQ(image.pixel(2, 7), redPixel);
    EXPECT_EQ(image.pixel(13, 8), redPixel);
}

TEST(ArrowDrawing, ShadowFallsBelowTheFill)
{
    const auto line = make<ArrowLine>({2, 8}, {14, 8}, 0, true);
    const QImage image = draw(*line);
    // The fill stays on top, untouched by its shadow.
    EXPECT_EQ(image.pixel(8, 7), redPixel);
    EXPECT_EQ(image.pixel(8, 8), redPixel);
    // A black shadow one pixel down, softened: darker below the band than above it, and gone a
    // few pixels away.
    const QRgb below = image.pixel(8, 9);
    EXPECT_GT(qAlpha(below), 0);
    EXPECT_EQ(qRed(below), 0);
    EXPECT_GT(qAlpha(below), alphaAt(image, 8, 6));
    EXPECT_EQ(alphaAt(image, 8, 2), 0);
    EXPECT_EQ(alphaAt(image, 8, 14), 0);
}

TEST(ArrowDrawing, ShortArrowIsItsShrunkenHeadPointingAtTheTip)
{
    // Size 0, 12 points long: the head at 0.625 of its size, a triangle from the tip at
    // (x, 8) to a base 15 points tall at the tail's x. Device row = 16 - y.
    struct Case {
        bool inverted;
        int tipColumn;
        int baseColumn;
    };
    for (const Case& c : {Case{false, 2, 13}, Case{true, 13, 2}}) {
        SCOPED_TRACE(c.inverted);
        const QImage image = [&] {
            const test::SettingsGuard guard{keys::invertArrow};
            UserDefaults::standard().setValue(keys::invertArrow, c.inverted);
            return draw(*make<ArrowNormal>({2, 8}, {14, 8}, 0, false));
        }();

        // Solid along the axis and along the base; clear beside the tip and past the base.
        const int step = c.baseColumn > c.tipColumn ? 1 : -1;
        EXPECT_EQ(image.pixel(c.tipColumn + step, 8), redPixel);
        EXPECT_EQ(image.pixel(c.baseColumn, 1), redPixel);
        EXPECT_EQ(image.pixel(c.baseColumn, 14), redPixel);
        EXPECT_EQ(alphaAt(image, c.tipColumn + step, 2), 0);
        EXPECT_EQ(alphaAt(image, c.tipColumn + step, 13), 0);
        EXPECT_EQ(alphaAt(image, c.baseColumn + step, 8), 0);
    }
}
