// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The mixed marks the drawing benchmarks draw: arrows, lines, rectangles, ovals, highlights and
// 500-point pen strokes spread over a canvas, in z-order.
#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Pen.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "platform/framework/ui/View.h"

#include <cmath>
#include <memory>
#include <random>

namespace scrivlet::bench {

// The canvas the marks lie on; highlights reach its whole frame.
class BenchCanvas final : public CanvasSource, public View {
public:
    explicit BenchCanvas(Size size) : m_size(size) {}
    Size canvasSize() const override { return m_size; }
    Rect frame() const override { return {{0, 0}, m_size}; }
    Rect centerScanRect(const Rect& r) const override { return r; }

private:
    Size m_size;
};

inline std::shared_ptr<Graphic>
makeMark(int kind, Point a, Point b, const std::shared_ptr<BenchCanvas>& canvas, std::mt19937& rng)
{
    const GraphicClass* classes[] = {
        &ArrowNormal::descriptor(), &ArrowLine::descriptor(),        &ShapeRectangle::descriptor(),
        &ShapeCircle::descriptor(), &OverlayRectangle::descriptor(), &OverlayCircle::descriptor(),
        &Pen::descriptor()};
    const GraphicClass& cls = *classes[kind % 7];
    auto g = cls.create(a);
    g->setCanvas(canvas);
    if (&cls == &Pen::descriptor()) {
        std::normal_distribution<double> step(0, 3);
        Point p = a;
        for (int i = 1; i < 500; ++i) {
            p += Point(2 + step(rng), step(rng));
            g->resizeByMovingHandle(-1, {}, Point(std::round(p.x), std::round(p.y)));
        }
        return g;
    }
    g->resizeByMovingHandle(cls.creationSizingHandle, b - a, b);
    return g;
}

// `count` marks spread over the canvas, sorted into z-order. The bottom-left 300 x 300 corner is
// left to the first mark alone, so a point there hits only the bottom-most mark.
inline GraphicList makeMarks(int count, Size canvasSize, const std::shared_ptr<BenchCanvas>& canvas)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> x(400, canvasSize.width - 400);
    std::uniform_real_distribution<double> y(400, canvasSize.height - 400);
    std::uniform_real_distribution<double> extent(20, 300);
    GraphicList marks;
    marks.push_back(makeMark(0, {100, 100}, {250, 150}, canvas, rng)); // an arrow, z-order 3
    for (int i = 1; i < count; ++i) {
        const Point a(x(rng), y(rng));
        const Point b = a + Point(extent(rng), extent(rng));
        auto g = makeMark(i, a, b, canvas, rng);
        marks.insert(marks.begin() + qsizetype(g->proposedIndexInGraphics(marks)), g);
    }
    return marks;
}

} // namespace scrivlet::bench
