// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/ShapeRectangle.h"
#include "support/ManualPool.h"
#include "support/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// A canvas of a given size; only its size matters to highlights.
class Canvas final : public CanvasSource {
public:
    explicit Canvas(Size size) : m_size(size) {}
    Size canvasSize() const override { return m_size; }

private:
    Size m_size;
};

template <typename T>
std::shared_ptr<T> makeHighlight(const Rect& r, double size = 0, bool shadow = false,
                                 const std::shared_ptr<const CanvasSource>& canvas = nullptr)
{
    auto mark = std::static_pointer_cast<T>(T::descriptor().create(r.origin));
    if (canvas)
        mark->setCanvas(canvas);
    mark->setSize(size);
    mark->setHasShadow(shadow);
    mark->setColor(red);
    mark->resizeByMovingHandle(2, {r.width(), r.height()}, {});
    return mark;
}

QImage drawMark(const Graphic& mark, QSize pixels, double scale = 1)
{
    return render(RenderSetup{pixels, scale},
                  [&](GraphicsContext& gc) { mark.drawContentsInView(gc, {}, false, false); });
}

// The picture under the veil: opaque white, so a darkened pixel differs from a clear one.
QImage veiled(QSize pixels, const GraphicList& marks, Size canvas)
{
    return render(pixels, [&](GraphicsContext& gc) {
        gc.fillRect({0, 0, double(pixels.width()), double(pixels.height())}, Color::rgb(1, 1, 1));
        Overlay::drawOverlayForGraphics(gc, marks, canvas);
    });
}

// Whether the pixel (x, y), rows counted down from the top, lies within r in y-up points.
bool pixelIn(const QImage& image, int x, int y, const Rect& r)
{
    return r.contains({x + 0.5, image.height() - y - 0.5});
}

} // namespace

TEST(OverlayGeometry, DrawingBoundsAreTheWholeCanvas)
{
    auto canvas = std::make_shared<Canvas>(Size(200, 120));
    const auto highlight = makeHighlight<OverlayCircle>({10, 10, 20, 20}, 1, true, canvas);
    EXPECT_EQ(highlight->drawingBounds(), Rect(0, 0, 200, 120));

    // Through the bounds filter, the band now answers anywhere on the canvas.
    GraphicList list{highlight};
    int handle = 9;
    EXPECT_EQ(Graphic::graphicUnderPoint({20, 31}, &handle, list), highlight);
    EXPECT_EQ(Graphic::graphicUnderPoint({20, 20}, &handle, list), nullptr); // the inside

    // Without a canvas, including once the canvas is gone, the bounds are empty and the
    // highlight cannot be hit.
    canvas.reset();
    EXPECT_EQ(highlight->drawingBounds(), Rect());
    EXPECT_EQ(Graphic::graphicUnderPoint({20, 31}, &handle, list), nullptr);
    EXPECT_EQ(makeHighlight<OverlayRectangle>({0, 0, 5, 5})->drawingBounds(), Rect());
}

TEST(OverlayGeometry, TheDocumentGivesItsPictureAsTheCanvas)
{
    ManualPool pool;
    auto highlight = makeHighlight<OverlayRectangle>({10, 10, 20, 20});
    {
        Document document(&pool);
        QImage pixels(150, 90, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        document.setImage(std::make_unique<Image>(Picture::fromPixels(pixels), &pool));
        EXPECT_EQ(highlight->drawingBounds(), Rect()); // not the document's yet
        document.insertGraphics({highlight}, {0});
        EXPECT_EQ(highlight->drawingBounds(), Rect(0, 0, 150, 90));
        // A crop gives the canvas the new size at once.
        document.image()->cropToRect({0, 0, 40, 30});
        EXPECT_EQ(highlight->drawingBounds(), Rect(0, 0, 40, 30));
        // Taken out, it still knows where it was, so its old place can be redrawn.
        document.removeGraphicsAtIndexes({0});
        EXPECT_EQ(highlight->drawingBounds(), Rect(0, 0, 40, 30));
    }
    EXPECT_EQ(highlight->drawingBounds(), Rect());
}

TEST(OverlayVeil, DarkensOutsideTheUnionOnceAndLeavesEveryInsideClear)
{
    // Two overlapping highlights on a 16 x 16 canvas inside a 20-pixel-wide picture: the
    // strip right of the canvas is not the canvas and stays as it was.
    const Rect a(2, 2, 8, 8), b(6, 5, 8, 9);
    const GraphicList marks{makeHighlight<OverlayRectangle>(a), makeHighlight<OverlayRectangle>(b)};
    const QImage image = veiled({20, 16}, marks, Size(16, 16));

    // One veil over the same white picture: the single darkening every outside pixel must get.
    const QImage once = render({1, 1}, [](GraphicsContext& gc) {
        gc.fillRect({0, 0, 1, 1}, Color::rgb(1, 1, 1));
        gc.fillRect({0, 0, 1, 1}, Color::white(0, 0.33));
    });
    const QRgb dimmed = once.pixel(0, 0);
    ASSERT_EQ(qAlpha(dimmed), 255);
    ASSERT_LT(qRed(dimmed), 255);

    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool clear = x >= 16 || pixelIn(image, x, y, a) || pixelIn(image, x, y, b);
            EXPECT_EQ(image.pixel(x, y), clear ? qRgb(255, 255, 255) : dimmed)
                << "pixel " << x << ", " << y;
        }
}

TEST(OverlayVeil, OvalHighlightIsCutOutAsAnOval)
{
    const Rect r(4, 4, 24, 24);
    const QImage image = veiled({32, 32}, {makeHighlight<OverlayCircle>(r)}, Size(32, 32));
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_EQ(image.pixel(16, 16), white); // the middle
    EXPECT_EQ(image.pixel(16, 5), white);  // just inside the top of the oval
    EXPECT_NE(image.pixel(5, 5), white);   // the rectangle's corner, outside the oval
    EXPECT_EQ(image.pixel(5, 5), image.pixel(0, 0));
}

TEST(OverlayVeil, DrawsNothingWithoutHighlights)
{
    // Callers only ask when there is a highlight, but an empty list must not veil everything;
    // marks of other kinds are not highlights.
    const GraphicList none;
    const GraphicList shapesOnly{ShapeRectangle::descriptor().create({2, 2})};
    for (const GraphicList* list : {&none, &shapesOnly}) {
        const QImage image = veiled({8, 8}, *list, Size(8, 8));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << ", " << y;
    }
}

TEST(OverlayDrawing, OutlineWithoutShadowLeavesTheInsideClear)
{
    const QImage image = drawMark(*makeHighlight<OverlayRectangle>({4, 4, 24, 24}), {32, 32});
    EXPECT_EQ(image.pixel(16, 3), redPixel); // top side, rows 3-4
    EXPECT_EQ(image.pixel(16, 4), redPixel);
    EXPECT_EQ(alphaAt(image, 16, 2), 0);
    EXPECT_EQ(alphaAt(image, 16, 5), 0);
    EXPECT_EQ(alphaAt(image, 16, 16), 0);
}

TEST(OverlayDrawing, ShadowFallsInsideTheOutlineOnly)
{
    // Rectangle sides at 4 and 28 points, stroke 2: the top side covers rows 3-4, the bottom
    // side rows 27-28, the left columns 3-4.
    const QImage image =
        drawMark(*makeHighlight<OverlayRectangle>({4, 4, 24, 24}, 0, true), {32, 32});
    EXPECT_EQ(image.pixel(16, 3), redPixel);
    for (auto [x, y] : {std::pair{16, 5}, {16, 26}, {5, 16}, {26, 16}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        EXPECT_GT(alphaAt(image, x, y), 0); // just inside each side, evenly: no offset
        EXPECT_EQ(alphaAt(image, x, y), alphaAt(image, 16, 5));
        EXPECT_EQ(qRed(image.pixel(x, y)), 0);
    }
    for (auto [x, y] : {std::pair{16, 2}, {16, 29}, {2, 16}, {29, 16}, {1, 1}, {30, 30}})
        EXPECT_EQ(alphaAt(image, x, y), 0) << x << ", " << y; // nothing outside
    EXPECT_EQ(alphaAt(image, 16, 16), 0);
}

TEST(OverlayDrawing, OvalShadowIsClippedToTheOvalNotItsRectangle)
{
    // Centre (16, 16), outline radius 10, stroke 2: the stroke's outer edge has radius 11.
    const auto oval = makeHighlight<OverlayCircle>({6, 6, 20, 20}, 0, true);
    const QImage image = drawMark(*oval, {32, 32});
    EXPECT_EQ(image.pixel(16, 6), redPixel); // top of the outline
    EXPECT_GT(alphaAt(image, 16, 7), 0);     // just inside it: shadow
    EXPECT_EQ(alphaAt(image, 16, 4), 0);     // just outside it
    // Pixel (24, 7) lies about a point outside the stroke along the diagonal, yet well inside the
    // stroke's bounding rectangle: a rectangular clip would let the blur reach it.
    const double d = std::hypot(24.5 - 16, (32 - 7.5) - 16);
    ASSERT_GT(d, 11.9);
    EXPECT_EQ(alphaAt(image, 24, 7), 0);

    // And no shadow at all when it is off.
    const QImage plain = drawMark(*makeHighlight<OverlayCircle>({6, 6, 20, 20}), {32, 32});
    EXPECT_EQ(alphaAt(plain, 16, 7), 0);
}

TEST(OverlayDrawing, ShadowBlurGrowsWithThePixelScale)
{
    // The blur is 2 device pixels per point of scale: at 2x the shadow reaches twice as many
    // device pixels in from the stroke.
    const auto depth = [](double scale) {
        const auto mark = makeHighlight<OverlayRectangle>({4, 4, 24, 24}, 0, true);
        const QImage image = drawMark(*mark, QSize(32, 32) * scale, scale);
        const int x = int(16 * scale);
        int y = int(5 * scale); // first row under the top side
        while (alphaAt(image, x, y) > 0)
            ++y;
        return y - int(5 * scale);
    };
    const int at1 = depth(1), at2 = depth(2);
    EXPECT_GT(at1, 0);
    EXPECT_GE(at2, 2 * at1 - 1);
}
