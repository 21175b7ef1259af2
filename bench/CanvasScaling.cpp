// SPDX-License-Identifier: GPL-3.0-or-later
#include "CanvasScaling.h"

#include "BenchSupport.h"
#include "CanvasMarks.h"
#include "editor/canvas/CanvasView.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/export/ExportRenderer.h"
#include "support/PlainCanvasPainter.h"

#include <QApplication>
#include <QPainter>

#include <cstdio>
#include <initializer_list>
#include <vector>

namespace scrivlet::bench {

namespace {

// Used both to insert a new list at the front and to remove every mark, so it covers indexes 0 to
// count - 1.
IndexSet firstIndexes(size_t count)
{
    IndexSet indexes;
    for (size_t i = 0; i < count; ++i)
        indexes.add(i);
    return indexes;
}

// The per-mark figures divide the wall time by `count`, so they compare across rows of different
// sizes.
void printSides(const char* row, int count, const Alternation& a)
{
    std::printf("%-14s %5d marks: ours %9.1f ms wall (%6.3f a mark), %9.1f ms processor | "
                "anchor %9.1f ms wall (%6.3f a mark), %9.1f ms processor\n",
                row, count, a.ours.wallMs, a.ours.wallMs / count, a.ours.processorMs,
                a.anchor.wallMs, a.anchor.wallMs / count, a.anchor.processorMs);
}

} // namespace

// Side 0 is ours and side 1 the anchor; `inTurn` passes the side, each side's times are kept in
// its own list, and the result holds the run count and each side's median.
Alternation turnAbout(int runs, const std::function<void()>& before,
                      const std::function<void()>& ours, const std::function<void()>& anchor)
{
    std::vector<Times> times[2];
    inTurn(runs, 2, Order::TurnAbout, [&](int side) {
        before();
        times[side].push_back(timed(side == 0 ? ours : anchor));
        return true;
    });
    return {runs, median(times[0]), median(times[1])};
}

void printScaling(CanvasView& canvas, Document& document, Size canvasPoints)
{
    const QRect visible = canvas.visibleRegion().boundingRect();
    const DeviceGrid grid = canvas.grid();
    CanvasRenderer& renderer = canvas.renderer();
    // Both sides paint the visible part into the same picture of the canvas's device pixels.
    QImage sheet(grid.deviceBounds().size(), QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the logical `visible` rectangle maps onto the sheet's device pixels, as
    // it does on the canvas.
    sheet.setDevicePixelRatio(grid.scale);
    const auto ours = [&] {
        QPainter painter(&sheet);
        renderer.paint(painter, QRectF(visible), grid, canvas.scene());
    };
    const auto anchor = [&] {
        QPainter painter(&sheet);
        PlainCanvasPainter::paint(painter, QRectF(visible), grid, canvas.scene());
    };
    // New marks, put in while the canvas does not paint, so that only the timed paint draws
    // them, and nothing kept of the marks before.
    const auto newMarks = [&](int count) {
        // Updates stay off from here until after the first-paint row, so removing and inserting
        // marks paints nothing and only the timed paint into `sheet` draws the new marks.
        canvas.setUpdatesEnabled(false);
        if (!document.graphics().empty())
            document.removeGraphicsAtIndexes(firstIndexes(document.graphics().size()));
        const GraphicList marks = mixedMarks(count, canvasPoints);
        document.insertGraphics(marks, firstIndexes(marks.size()));
        // Cleared after the insert, so no raster or tile made for the earlier marks is reused by
        // the next timed paint.
        renderer.rasters().clear();
        renderer.backdrop().clear();
        renderer.markTiles().clear();
    };

    std::printf("\ncost per mark (ours: CanvasRenderer, kept tiles and rasters made on every core; "
                "anchor: PlainCanvasPainter, the same marks drawn with plain Qt painting, nothing "
                "kept, one thread) (%s)\n",
                loadText().c_str());
    struct Row {
        int count;
        Alternation first;
        Alternation warm;
        Times exportRender;
    };
    std::vector<Row> rows;
    for (const int count : {200, 1000, 3200, 10000}) {
        Row row{count, {}, {}, {}};
        // Three runs up to 1,000 marks and one above; `newMarks` runs before each run, so every
        // run paints marks seen for the first time.
        row.first = turnAbout(
            count <= 1000 ? 3 : 1, [&] { newMarks(count); }, ours, anchor);
        printSides("first paint", count, row.first);
        // What the first frame left for later, made as the event loop would.
        canvas.setUpdatesEnabled(true);
        canvas.repaint(visible);
        while (canvas.hasPendingPrefetch())
            QApplication::processEvents();
        row.warm = turnAbout(
            count <= 3200 ? 5 : 3, [] {}, ours, anchor);
        printSides("warm repaint", count, row.warm);
        // The export right after a change: nothing the marks keep of their drawing.
        newMarks(count);
        row.exportRender = timed(
            [&] { ExportRenderer::render(*document.image(), document.graphics(), true, true); });
        std::printf("%-14s %5d marks: %9.1f ms wall (%6.3f a mark), %9.1f ms processor\n",
                    "export render", count, row.exportRender.wallMs,
                    row.exportRender.wallMs / count, row.exportRender.processorMs);
        canvas.setUpdatesEnabled(true);
        std::fflush(stdout);
        rows.push_back(row);
    }
    const Row& few = rows.front();
    const Row& many = rows.back();
    // The ratio of the per-mark costs. For example, 20 ms for 200 marks is 0.1 ms a mark, and
    // 1,500 ms for 10,000 marks is 0.15 ms a mark, which gives a growth of 1.5, right at the goal.
    const auto growth = [&](double manyMs, double fewMs) {
        return (manyMs / many.count) / (fewMs / few.count);
    };
    std::printf("per-mark cost at %d marks over that at %d, wall (goal <= 1.5): first paint %.2f "
                "(anchor %.2f), warm repaint %.2f (anchor %.2f), export render %.2f\n",
                many.count, few.count, growth(many.first.ours.wallMs, few.first.ours.wallMs),
                growth(many.first.anchor.wallMs, few.first.anchor.wallMs),
                growth(many.warm.ours.wallMs, few.warm.ours.wallMs),
                growth(many.warm.anchor.wallMs, few.warm.anchor.wallMs),
                growth(many.exportRender.wallMs, few.exportRender.wallMs));
    std::printf("(%s)\n", loadText().c_str());
    // Updates are off while every mark is removed, so the emptied document is not repainted until
    // updates return.
    canvas.setUpdatesEnabled(false);
    document.removeGraphicsAtIndexes(firstIndexes(document.graphics().size()));
    canvas.setUpdatesEnabled(true);
}

} // namespace scrivlet::bench
