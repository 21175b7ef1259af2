// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The marks the canvas benchmark draws.
#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Pen.h"
#include "model/marks/Pixelate.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"

#include <memory>
#include <random>
#include <vector>

namespace scrivlet::bench {

inline std::shared_ptr<Graphic> withCorners(const GraphicClass& cls, Point a, Point b)
{
    auto g = cls.create(a);
    HandleArray h = g->handles();
    h[0] = {a.x, a.y};
    h[1] = {b.x, a.y};
    h[2] = {b.x, b.y};
    h[3] = {a.x, b.y};
    g->setHandles(h);
    return g;
}

inline std::shared_ptr<Graphic> twoPoints(const GraphicClass& cls, Point a, Point b)
{
    auto g = cls.create(a);
    HandleArray h = g->handles();
    h[0] = a;
    h[1] = b;
    g->setHandles(h);
    return g;
}

// `count` marks of every kind spread over a canvas of `canvasPoints` (a third of them outside a
// 1600 x 1000 viewport at its top-left), in z-order: arrows and lines, shapes, highlights,
// 300-point pen strokes, pixelated areas, texts. Each call makes new marks, so nothing a mark
// works out on its first drawing is kept yet: as a document just opened has them.
inline GraphicList mixedMarks(int count, Size canvasPoints)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> x(20, canvasPoints.width - 340);
    std::uniform_real_distribution<double> y(20, canvasPoints.height - 340);
    std::uniform_real_distribution<double> extent(40, 300);
    std::normal_distribution<double> step(0, 3);
    GraphicList marks;
    for (int i = 0; i < count; ++i) {
        const Point a(x(rng), y(rng));
        const Point b = a + Point(extent(rng), extent(rng) * 0.6);
        std::shared_ptr<Graphic> g;
        switch (i % 10) {
        case 0:
        case 1:
            g = twoPoints(ArrowNormal::descriptor(), a, b);
            break;
        case 2:
            g = twoPoints(ArrowLine::descriptor(), a, b);
            break;
        case 3:
            g = withCorners(ShapeRectangle::descriptor(), a, b);
            break;
        case 4:
            g = withCorners(ShapeCircle::descriptor(), a, b);
            break;
        case 5:
            g = withCorners(
                i % 20 == 5 ? OverlayRectangle::descriptor() : OverlayCircle::descriptor(), a, b);
            break;
        case 6: {
            std::vector<Point> points{a};
            for (int k = 1; k < 300; ++k)
                points.push_back(points.back() + Point(1 + step(rng) * 0.3, step(rng)));
            g = Pen::descriptor().create(a);
            std::static_pointer_cast<Pen>(g)->setPoints(points);
            break;
        }
        case 7:
            g = withCorners(Pixelate::descriptor(), a, b);
            break;
        default: {
            auto text = std::static_pointer_cast<Text>(Text::descriptor().create(a));
            text->setContents(QStringLiteral("Note %1: check this figure").arg(i));
            text->setSizeToMatchContents();
            g = text;
        }
        }
        g->setHasShadow(true);
        marks.insert(marks.begin() + qsizetype(g->proposedIndexInGraphics(marks)), g);
    }
    return marks;
}

} // namespace scrivlet::bench
