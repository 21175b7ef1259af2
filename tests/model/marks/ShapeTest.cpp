// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "support/LogCapture.h"
#include "support/RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

template <typename T> std::shared_ptr<T> makeShape(const Rect& r, double size, bool shadow)
{
    auto mark = std::static_pointer_cast<T>(T::descriptor().create(r.origin));
    mark->setSize(size);
    mark->setHasShadow(shadow);
    mark->setColor(red);
    mark->resizeByMovingHandle(2, {r.width(), r.height()}, {});
    return mark;
}

QImage draw(const Shape& shape, QSize pixels)
{
    return render(pixels,
                  [&](GraphicsContext& gc) { shape.drawContentsInView(gc, {}, false, false); });
}

} // namespace

TEST(ShapeGeometry, DrawingBoundsAreTheOutlineGrownBySevenAndHalfTheSize)
{
    for (double size : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE(size);
        const double m = 7 + 0.5 * size;
        const Rect expected(10 - m, 20 - m, 100 + 2 * m, 50 + 2 * m);
        EXPECT_EQ(makeShape<ShapeRectangle>({10, 20, 100, 50}, size, true)->drawingBounds(),
                  expected);
        EXPECT_EQ(makeShape<ShapeCircle>({10, 20, 100, 50}, size, true)->drawingBounds(), expected);
    }
}

TEST(ShapeDrawing, RectangleIsAnOutlineWithAClearInside)
{
    // Corners (2, 2) and (14, 10) on a 16 x 12 picture, stroke 2 points centred on the outline.
    const auto shape = makeShape<ShapeRectangle>({2, 2, 12, 8}, 0, false);
    const QImage image = draw(*shape, {16, 12});
    const std::vector<std::string> expected = {
        "................", //
        ".##############.", //
        ".##############.", //
        ".##..........##.", //
        ".##..........##.", //
        ".##..........##.", //
        ".##..........##.", //
        ".##..........##.", //
        ".##..........##.", //
        ".##############.", //
        ".##############.", //
        "................", //
    };
    EXPECT_EQ(coverage(image), expected);
    EXPECT_EQ(image.pixel(1, 1), redPixel);
}

TEST(ShapeDrawing, OvalStaysInsideItsRectangleAndLeavesTheMiddleClear)
{
    const auto shape = makeShape<ShapeCircle>({2, 2, 20, 20}, 2, false); // stroke 8
    const QImage image = draw(*shape, {24, 24});
    EXPECT_EQ(image.pixel(12, 20), redPixel); // on the outline, bottom middle
    EXPECT_EQ(image.pixel(2, 12), redPixel);  // left middle
    EXPECT_EQ(alphaAt(image, 12, 12), 0);     // the middle
    EXPECT_EQ(alphaAt(image, 0, 0), 0);       // the rectangle's corner, beyond the oval's reach
    EXPECT_EQ(alphaAt(image, 23, 23), 0);
}

TEST(ShapeDrawing, ShadowFallsDownwardOnBothSidesOfTheOutline)
{
    const Rect r(4, 4, 24, 24);
    const QImage plain = draw(*makeShape<ShapeRectangle>(r, 0, false), {32, 32});
    const QImage shadowed = draw(*makeShape<ShapeRectangle>(r, 0, true), {32, 32});
    // The top side covers rows 3-4, the bottom side rows 27-28 (device rows count down).
    const int x = 16;
    for (int y : {2, 5, 26, 29})
        EXPECT_EQ(alphaAt(plain, x, y), 0) << y;
    // Shifted one device pixel down, the shadow shows fully under each side and only as blur
    // above it: inside under the top side and outside under the bottom side.
    const int underTop = alphaAt(shadowed, x, 5);
    const int overBottom = alphaAt(shadowed, x, 26);
    const int underBottom = alphaAt(shadowed, x, 29);
    const int overTop = alphaAt(shadowed, x, 2);
    EXPECT_GT(underTop, 0);
    EXPECT_GT(underBottom, 0);
    EXPECT_GT(underTop, overBottom);
    EXPECT_GT(underBottom, overTop);
    EXPECT_EQ(qRed(shadowed.pixel(x, 5)), 0);  // black, not the stroke's red
    EXPECT_EQ(shadowed.pixel(x, 3), redPixel); // the stroke covers its own shadow
    EXPECT_EQ(alphaAt(shadowed, 16, 16), 0);   // far from the outline nothing
}

TEST(ShapeLifecycle, DestructionIsLoggedOnce)
{
    LogCapture log;
    QString description;
    {
        auto shape = makeShape<ShapeCircle>({0, 0, 10, 10}, 1, true);
        description = shape->description();
    }
    EXPECT_EQ(log.texts().count("dealloc: " + description), 1);
}
