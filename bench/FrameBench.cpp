// SPDX-License-Identifier: GPL-3.0-or-later
// The 200 marks of the marks benchmark (arrows, lines, shapes, highlights, 500-point pen
// strokes), every one with its shadow, drawn over their veil into 2560 × 1600 pixels at two
// pixels per point with nothing kept from an earlier drawing: what an export of them, or a
// change of zoom, costs. Ours draws the marks as an export does, each into a raster of its own
// on every core, copied in its turn; the anchor draws them one after the other on one thread.
// The two run in turn, and every mark is moved by a point and back before each run, untimed,
// so no mark keeps anything. Goal: under 60 ms wall.
#include "BenchSupport.h"
#include "MarkSet.h"
#include "model/drawing/DrawingOrder.h"
#include "model/drawing/MarksInParallel.h"
#include "platform/base/concurrency/ParallelJobs.h"
#include "platform/drawing/graphics/GraphicsContext.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace scrivlet;
using namespace scrivlet::bench;

int main(int argc, char** argv)
{
    QTemporaryDir home;
    prepareEnvironment(home);
    QGuiApplication app(argc, argv);

    constexpr double scale = 2;
    const Size canvasSize(1280, 800);
    const auto canvas = std::make_shared<BenchCanvas>(canvasSize);
    const GraphicList marks = makeMarks(200, canvasSize, canvas);
    for (const auto& g : marks)
        g->setHasShadow(true);
    QImage image(2560, 1600, QImage::Format_ARGB32_Premultiplied);
    const DrawingTarget target{canvas.get(), nullptr, canvasSize};

    double step = 1;
    const auto forget = [&] {
        for (const auto& g : marks) {
            g->translateWithDelta({step, 0}, {});
            g->translateWithDelta({-step, 0}, {});
        }
        step = -step;
    };
    const auto frame = [&](bool parallel) {
        image.fill(Qt::white);
        QPainter painter(&image);
        GraphicsContext gc(painter, canvasSize.height, scale);
        DrawingOrder::Hooks inTurn;
        MarksInParallel inParallel(marks, canvasSize.height, scale, [](GraphicsContext&) {});
        DrawingOrder::drawUnderVeil(gc, marks, target, inTurn);
        DrawingOrder::drawAboveVeil(
            gc, marks, target, parallel ? static_cast<DrawingOrder::Hooks&>(inParallel) : inTurn);
    };
    // The moves between runs are not timed; each side's runs see the same marks.
    std::vector<Times> times[2];
    frame(true);
    frame(false);
    constexpr int runs = 9;
    inTurn(runs, 2, Order::Same, [&](int side) {
        forget();
        times[side].push_back(timed([&] { frame(side == 0); }));
        return true;
    });
    const Alternation result{runs, median(times[0]), median(times[1])};
    std::printf("200 marks with shadows, nothing kept, 2560 x 1600 at 2x, %d threads, median of "
                "%d, alternating (goal < 60 ms wall):\n",
                ParallelJobs::concurrency(), runs);
    result.print();
    std::printf("(%s)\n", bench::loadText().c_str());
    return 0;
}
