// SPDX-License-Identifier: GPL-3.0-or-later
// The editor canvas at work: a 5120 × 2880 capture (a 5K display at 2x) under 200 marks of every
// kind, with shadows, in a 1600 × 1000 point window at backing scale 2. Prints, in milliseconds:
//  - a full repaint of the visible canvas (everything kept: what a selection change, a scroll
//    back or an expose costs), and beside it the first paint, which fills the caches, and the
//    same repaint with every pass drawn live (no caches);
//  - the repaint after one arrow moves by one point: the model's change, the notifications, and
//    the paint of the old and new bounds alone;
//  - the hit test and cursor choice of one mouse move over the marks.
//  - per mark, at 200, 1,000, 3,200 and 10,000 marks: the first paint of a document just opened,
//    the repaint once everything is kept, and the export's render right after a change.
// Goal: a full repaint under 16 ms, a one-mark move under 4 ms, and a per-mark cost at 10,000
// marks within 1.5 times the cost at 200. Times are the median processor time of the main
// thread, so a busy machine does not blur them; the first paint of the document and a
// highlight's move, whose work spreads over every core, are given in wall time and in the
// processor time of all threads. Each comparison sets ours (CanvasRenderer: backdrop tiles and
// mark rasters kept, made on every core) beside the anchor (PlainCanvasPainter: the same marks
// drawn live with plain Qt painting, nothing kept, one thread), the two taking turns, both
// painting into the same picture.
#include "BenchSupport.h"
#include "CanvasMarks.h"
#include "CanvasScaling.h"
#include "editor/canvas/CanvasView.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/content/ContentView.h"
#include "editor/content/ContentViewController.h"
#include "editor/content/ScrollView.h"
#include "editor/interaction/CanvasInteraction.h"
#include "editor/window/WindowController.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/OverlayRectangle.h"
#include "platform/base/concurrency/WorkerPool.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/PlainCanvasPainter.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <random>
#include <vector>

using namespace scrivlet;

namespace {

constexpr Size canvasPoints(2560, 1440);
constexpr QSize viewport(1600, 1000);

// Runs `f` `runs` times and answers the median of the main thread's processor time, in
// milliseconds: painting happens on that thread alone.
double measure(int runs, const std::function<void()>& f)
{
    return bench::medianMs(runs, f, CLOCK_THREAD_CPUTIME_ID);
}

// Counts the paints a widget gets, so a figure can show that it measured one.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // The offscreen platform's own screen (800 x 800 pixels) would cut the window to a
        // fraction of its size: give it a 5K display's.
        QFile screen(home.filePath(QStringLiteral("screen.json")));
        if (screen.open(QIODevice::WriteOnly))
            screen.write(R"({"screens": [{"name": "5K", "x": 0, "y": 0, "width": 5120,
                                           "height": 2880, "logicalDpi": 96, "dpr": 1}]})");
        screen.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName().toUtf8());
    }
    bench::prepareEnvironment(home);
    // The backing scale of a 5K display.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    Graphic::registerDefaults(UserDefaults::standard());

    bench::IdlePool pool;
    Document document(&pool);
    document.setImage(std::make_unique<Image>(bench::screenLikeCapture(), &pool));

    WindowController window;
    ContentViewController content;
    QWidget top;
    window.setContentViewController(&content);
    window.setWindow(&top);
    content.view()->setParent(&top);
    top.resize(viewport);
    content.view()->setGeometry(top.rect());
    window.setDocument(&document);
    // Opening the document fits the window to the screen; the bench looks through its own size.
    top.resize(viewport);
    content.view()->setGeometry(top.rect());
    top.show();
    settle();

    const GraphicList marks = bench::mixedMarks(200, canvasPoints);
    {
        IndexSet at;
        for (size_t i = 0; i < marks.size(); ++i)
            at.add(i);
        document.insertGraphics(marks, at);
    }
    CanvasViewController& controller = *content.canvasViewController();
    CanvasView& canvas = *controller.canvasView();
    const QRect visible = canvas.visibleRegion().boundingRect();
    std::printf("canvas %d x %d points at scale %.0f, visible %d x %d, %zu marks\n", canvas.width(),
                canvas.height(), canvas.devicePixelRatioF(), visible.width(), visible.height(),
                document.graphics().size());

    // One arrow in view, selected, as after a click on it.
    size_t arrowIndex = 0;
    for (size_t i = 0; i < marks.size(); ++i) {
        const auto& g = document.graphics()[i];
        const Rect b = g->drawingBounds();
        if (dynamic_cast<const ArrowNormal*>(g.get()) && b.minX() > 100 && b.maxX() < 1500 &&
            b.minY() > canvas.height() - 900 && b.maxY() < canvas.height() - 100) {
            arrowIndex = i;
            break;
        }
    }
    window.setSelectionIndexes({arrowIndex});

    // The mosaic is made in the background from the moment the picture is opened.
    const bench::Times mosaic = bench::timed([&] { document.image()->pixelatedImage(); });
    const double coldMs = measure(1, [&] { canvas.repaint(visible); });

    // The first paint of the document, as opening it again would give: nothing kept. Ours (every
    // piece in view made on every core, the rest later) and the anchor (every mark drawn live on
    // this thread), into the same picture of the canvas, taking turns.
    CanvasRenderer& renderer = canvas.renderer();
    QImage sheet(canvas.grid().deviceBounds().size(), QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(canvas.grid().scale);
    const auto paintAnchor = [&](const QRectF& where) {
        QPainter painter(&sheet);
        PlainCanvasPainter::paint(painter, where, canvas.grid(), canvas.scene());
    };
    const bench::Alternation first = bench::turnAbout(
        7, [] {},
        [&] {
            renderer.rasters().clear();
            renderer.backdrop().clear();
            renderer.markTiles().clear();
            QPainter painter(&sheet);
            renderer.paint(painter, QRectF(visible), canvas.grid(), canvas.scene());
        },
        [&] { paintAnchor(QRectF(visible)); });
    // What the first paint leaves for later, made a batch per turn of the event loop.
    renderer.rasters().clear();
    renderer.backdrop().clear();
    renderer.markTiles().clear();
    canvas.repaint(visible);
    const bench::Times rest = bench::timed([&] {
        while (canvas.hasPendingPrefetch())
            QApplication::processEvents();
    });
    const size_t restRasters = renderer.rasters().count();
    const size_t restTiles = renderer.backdrop().tileCount();

    const double fullMs = measure(30, [&] { canvas.repaint(visible); });
    const double coldBackdropMs = measure(3, [&] {
        canvas.renderer().backdrop().invalidateAll();
        canvas.repaint(visible);
    });
    const double coldRastersMs = measure(3, [&] {
        canvas.renderer().rasters().clear();
        canvas.renderer().markTiles().invalidateAll();
        canvas.repaint(visible);
    });

    const double liveMs = measure(3, [&] { paintAnchor(QRectF(visible)); });

    Graphic& arrow = *document.graphics()[arrowIndex];
    double direction = 1;
    PaintCounter counter;
    canvas.installEventFilter(&counter);
    const double moveMs = measure(50, [&] {
        arrow.translateWithDelta({direction, 0}, {});
        direction = -direction;
        settle();
    });
    const int movePaints = std::exchange(counter.paints, 0);
    // The same steps with nothing to paint, to tell the paint from the model's share.
    // A highlight in view: its bounds are the whole canvas, so the whole view repaints, but only
    // its old and new place in the veil is drawn again.
    Graphic* highlight = nullptr;
    for (const auto& g : document.graphics()) {
        const Rect b = CanvasRenderer::paintedBounds(*g);
        if (dynamic_cast<const OverlayRectangle*>(g.get()) && b.minX() > 100 && b.maxX() < 1500 &&
            b.minY() > canvas.height() - 900 && b.maxY() < canvas.height() - 100) {
            highlight = g.get();
            break;
        }
    }
    // The anchor paints the highlight's old and new place afresh while the canvas paints nothing;
    // the canvas catches up before each of our runs, untimed.
    const auto moveHighlightPlainly = [&] {
        const Rect before = CanvasRenderer::paintedBounds(*highlight);
        canvas.setUpdatesEnabled(false);
        highlight->translateWithDelta({direction, 0}, {});
        direction = -direction;
        settle();
        const Rect changed = before.united(CanvasRenderer::paintedBounds(*highlight));
        paintAnchor(canvas.grid().logicalRectFor(canvas.grid().deviceRectFor(changed)));
    };
    bench::Alternation highlightMove;
    if (highlight)
        highlightMove = bench::turnAbout(
            21,
            [&] {
                canvas.setUpdatesEnabled(true);
                settle();
            },
            [&] {
                highlight->translateWithDelta({direction, 0}, {});
                direction = -direction;
                settle();
            },
            moveHighlightPlainly);
    canvas.setUpdatesEnabled(true);
    settle();

    canvas.hide();
    const double moveModelMs = measure(50, [&] {
        arrow.translateWithDelta({direction, 0}, {});
        direction = -direction;
        settle();
    });
    canvas.show();
    settle();

    CanvasInteraction& interaction = controller.interaction();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> px(visible.left(), visible.right());
    std::uniform_real_distribution<double> py(canvas.height() - visible.bottom(),
                                              canvas.height() - visible.top());
    std::vector<Point> points(2000);
    for (Point& p : points)
        p = {std::round(px(rng)), std::round(py(rng))};
    const double hitMs = measure(1,
                                 [&] {
                                     for (const Point& p : points)
                                         interaction.mouseMoved(p);
                                 }) /
                         double(points.size());

    std::printf("full repaint, caches warm:        %8.2f ms (goal < 16)\n", fullMs);
    std::printf("mosaic of the picture:            %8.2f ms wall, %8.2f ms processor (made "
                "before the first paint)\n",
                mosaic.wallMs, mosaic.processorMs);
    std::printf("first paint in this process:      %8.2f ms (fonts loaded)\n", coldMs);
    std::printf("first paint of the document, median of %d, turn about (goal < 100 ms wall):\n",
                first.runs);
    first.print();
    std::printf("  made after the first frame:     %8.2f ms wall, %8.2f ms processor "
                "(to %zu rasters, %zu tiles)\n",
                rest.wallMs, rest.processorMs, restRasters, restTiles);
    std::printf("  backdrop tiles drawn again:     %8.2f ms\n", coldBackdropMs);
    std::printf("  marks drawn again (no raster):  %8.2f ms\n", coldRastersMs);
    std::printf("full repaint, anchor (plain Qt):  %8.2f ms\n", liveMs);
    std::printf("one arrow moved by one point:     %8.2f ms (goal < 4; %d paints in 50 moves)\n",
                moveMs, movePaints);
    std::printf("  of which model and events:      %8.2f ms\n", moveModelMs);
    std::printf("one highlight moved by one point, median of %d, turn about (goal < 4 ms):\n",
                highlightMove.runs);
    highlightMove.print();
    std::printf("mouse-move hit test and cursor:   %8.4f ms\n", hitMs);
    std::printf("kept: %zu mark rasters (%.1f MB), %zu backdrop tiles (%.1f MB), %zu mark tiles "
                "(%.1f MB)\n",
                renderer.rasters().count(), double(renderer.rasters().bytes()) / (1 << 20),
                renderer.backdrop().tileCount(), double(renderer.backdrop().bytes()) / (1 << 20),
                renderer.markTiles().tileCount(), double(renderer.markTiles().bytes()) / (1 << 20));
    std::printf("(%s)\n", bench::loadText().c_str());
    std::fflush(stdout);

    window.setSelectionIndexes({});
    bench::printScaling(canvas, document, canvasPoints);
    window.setDocument(nullptr);
    return 0;
}
