// SPDX-License-Identifier: GPL-3.0-or-later
// Hit-testing runs on every mouse move over the canvas and every mark draws on every repaint.
// These measure both over many mixed marks: arrows, lines, rectangles, ovals, highlights and
// 500-point pen strokes.
#include "MarkSet.h"
#include "model/marks/Overlay.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "platform/framework/ui/View.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

using namespace scrivlet;
using namespace scrivlet::bench;

namespace {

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
