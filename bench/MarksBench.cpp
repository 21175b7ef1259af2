// SPDX-License-Identifier: GPL-3.0-or-later
// Hit-testing runs on every mouse move over the canvas and every mark draws on every repaint.
// These measure both over many mixed marks: arrows, lines, rectangles, ovals, highlights and
// 500-point pen strokes.
#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/Overlay.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Pen.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

using namespace scrivlet;

namespace {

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

std::shared_ptr<Graphic> makeMark(int kind, Point a, Point b,
                                  const std::shared_ptr<BenchCanvas>& canvas, std::mt19937& rng)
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
GraphicList makeMarks(int count, Size canvasSize, const std::shared_ptr<BenchCanvas>& canvas)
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

void hitTest(benchmark::State& state, bool hitBottom)
{
    const Size canvasSize(5120, 2880);
    const auto canvas = std::make_shared<BenchCanvas>(canvasSize);
    const GraphicList marks = makeMarks(10000, canvasSize, canvas);
    // A point on the bottom-most arrow's shaft, or one in an empty strip between the marks.
    const Point p = hitBottom ? Point(200, 133) : Point(350, 1500);
    const Graphic* expected = nullptr;
    for (const auto& g : marks)
        if (g->zIndex() == 3 && g->handles()[0] == Point(100, 100))
            expected = g.get();
    int handle = -1;
    for (auto _ : state) {
        auto hit = Graphic::graphicUnderPoint(p, &handle, marks);
        benchmark::DoNotOptimize(hit);
        if (hitBottom != (hit.get() == expected)) {
            state.SkipWithError("the point does not hit what it should");
            break;
        }
    }
}

// range(0) marks; range(1) 1 draws them as the first frame after each was changed (nothing
// kept from an earlier frame), 0 as a repeated frame.
void drawFrame(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool first = state.range(1) != 0;
    const double scale = 2;
    const Size canvasSize(1280, 800); // 2560 x 1600 pixels
    const auto canvas = std::make_shared<BenchCanvas>(canvasSize);
    const GraphicList marks = makeMarks(count, canvasSize, canvas);
    for (const auto& g : marks)
        g->setHasShadow(true);
    QImage image(2560, 1600, QImage::Format_ARGB32_Premultiplied);
    const auto frame = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        GraphicsContext gc(painter, canvasSize.height, scale);
        bool veiled = false;
        for (const auto& g : marks) {
            if (!veiled && g->zIndex() > 2) {
                Overlay::drawOverlayForGraphics(gc, marks, canvasSize);
                veiled = true;
            }
            g->drawContentsInView(gc, {canvas.get(), nullptr, canvasSize}, false, false);
        }
    };
    // A mark keeps its drawing once the same one is asked for a second time.
    if (!first) {
        frame();
        frame();
    }
    double step = 1;
    for (auto _ : state) {
        if (first) {
            // A move by a whole point and back drops what each mark kept.
            state.PauseTiming();
            for (const auto& g : marks)
                g->translateWithDelta({step, 0}, {});
            step = -step;
            state.ResumeTiming();
        }
        frame();
    }
}

} // namespace

BENCHMARK_CAPTURE(hitTest, miss_over_10000_marks, false)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(hitTest, bottom_mark_under_10000_marks, true)->Unit(benchmark::kNanosecond);
// "/200" alone is the name the same frame had before marks kept their drawings; it is the first
// frame, so it can be set beside an older build's figure.
BENCHMARK(drawFrame)
    ->Name("draw frame 2560x1600 at 2x")
    ->Args({200, 1})
    ->Args({2000, 1})
    ->Args({200, 0})
    ->ArgNames({"", "first"})
    ->Unit(benchmark::kMillisecond);
