// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/drawing/MarksInParallel.h"

#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Pen.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "support/RenderTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

using namespace scrivlet;

namespace {

constexpr Size canvas(300, 200);
constexpr double scale = 2;
// The marks lie 4 points in from the bottom-left, as an export's do inside its shadow margin.
constexpr double margin = 4;

// Marks of every kind drawn above the veil, with shadows, some reaching past the canvas. The
// texts are made larger after their box was fitted, so their lines run out of it, as a text
// laid out with other fonts than those it was made with does.
GraphicList mixedMarks()
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(-30, canvas.width - 20);
    std::uniform_real_distribution<double> y(-30, canvas.height - 20);
    std::uniform_real_distribution<double> extent(8, 120);
    std::normal_distribution<double> step(0, 3);
    const GraphicClass* classes[] = {&ArrowNormal::descriptor(),
                                     &ArrowLine::descriptor(),
                                     &ShapeRectangle::descriptor(),
                                     &ShapeCircle::descriptor(),
                                     &OverlayRectangle::descriptor(),
                                     &OverlayCircle::descriptor(),
                                     &Pen::descriptor(),
                                     &Text::descriptor()};
    GraphicList marks;
    for (int i = 0; i < 48; ++i) {
        const GraphicClass& cls = *classes[i % 8];
        const Point a(x(rng), y(rng));
        const Point b = a + Point(extent(rng), extent(rng) * 0.7);
        auto g = cls.create(a);
        if (&cls == &Pen::descriptor()) {
            std::vector<Point> points{a};
            for (int k = 0; k < 80; ++k)
                points.push_back(points.back() + Point(1 + step(rng) * 0.3, step(rng)));
            std::static_pointer_cast<Pen>(g)->setPoints(points);
        } else if (&cls == &Text::descriptor()) {
            auto text = std::static_pointer_cast<Text>(g);
            text->setContents(QStringLiteral("Note %1: look here").arg(i));
            text->setSizeToMatchContents();
        } else {
            g->resizeByMovingHandle(cls.creationSizingHandle, b - a, b);
        }
        g->setSize(i % 3);
        g->setHasShadow(true);
        marks.insert(marks.begin() + qsizetype(g->proposedIndexInGraphics(marks)), g);
    }
    return marks;
}

// The marks drawn above the veil over a grey ground, through `hooks`.
QImage drawAbove(const GraphicList& marks, DrawingOrder::Hooks& hooks)
{
    const QSize pixels(int((canvas.width + 2 * margin) * scale),
                       int((canvas.height + 2 * margin) * scale));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgb(120, 130, 140));
    {
        QPainter painter(&image);
        GraphicsContext gc(painter, pixels.height() / scale, scale);
        gc.translate(margin, margin);
        DrawingOrder::drawAboveVeil(gc, marks, DrawingTarget{nullptr, nullptr, canvas}, hooks);
    }
    return image;
}

// Drawing a mark into a raster of its own and copying it over rounds each channel once more
// than drawing it directly, as a mark's kept pixels do: a level, two where marks overlap, never
// a pixel drawn or left out.
void expectSamePixels(const QImage& a, const QImage& b)
{
    ASSERT_EQ(a.size(), b.size());
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = test::channelDifference(p, q);
            if (most > 2 && worst <= 2)
                ADD_FAILURE() << x << ", " << y << ": " << std::hex << p << " against " << q;
            worst = std::max(worst, most);
        }
    EXPECT_LE(worst, 2);
}

} // namespace

TEST(MarksInParallel, DrawsWhatTheMarksDrawInTurn)
{
    const GraphicList marks = mixedMarks();
    const auto setUp = [](GraphicsContext& gc) { gc.translate(margin, margin); };
    const double pointHeight = (canvas.height + 2 * margin);
    DrawingOrder::Hooks inTurn;
    const QImage expected = drawAbove(marks, inTurn);
    // Every mark moved by a point and back: nothing any of them kept from the first drawing.
    const auto forget = [&] {
        for (const auto& g : marks) {
            g->translateWithDelta({1, 0}, {});
            g->translateWithDelta({-1, 0}, {});
        }
    };
    forget();
    {
        SCOPED_TRACE("one batch");
        MarksInParallel parallel(marks, pointHeight, scale, setUp);
        expectSamePixels(drawAbove(marks, parallel), expected);
    }
    forget();
    {
        // Batches of one mark, and every mark of over 40,000 pixels drawn directly, in its turn.
        SCOPED_TRACE("small batches, large marks drawn directly");
        MarksInParallel parallel(marks, pointHeight, scale, setUp, 1, 160000);
        expectSamePixels(drawAbove(marks, parallel), expected);
    }
    {
        // Drawn twice in turn, every mark keeps its pixels, and draws from them directly.
        SCOPED_TRACE("marks that keep their pixels");
        drawAbove(marks, inTurn);
        drawAbove(marks, inTurn);
        MarksInParallel parallel(marks, pointHeight, scale, setUp);
        expectSamePixels(drawAbove(marks, parallel), expected);
    }
}
