// SPDX-License-Identifier: GPL-3.0-or-later
#include "CanvasFixture.h"
#include "support/PlainCanvasPainter.h"

#include "editor/content/ViewGeometry.h"
#include "model/drawing/DrawingOrder.h"
#include "model/marks/Overlay.h"

#include <QPaintEvent>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace scrivlet::test {
namespace {

constexpr int pictureWidth = 1400;
constexpr int pictureHeight = 1000;

// A picture larger than the window, with marks of every kind (shadows, highlights, mosaics,
// text with an emoji) both in view and out of it.
class CanvasFirstPaintTest : public CanvasFixture {
protected:
    CanvasFirstPaintTest() : CanvasFixture(stripes({pictureWidth, pictureHeight}))
    {
        top.resize(600, 450);
        content.view()->setGeometry(top.rect());
        settle();
        GraphicList list;
        for (const Point at : {Point(40, 700), Point(700, 80), Point(1000, 600)}) {
            const auto shifted = [&](double x, double y) { return at + Point(x, y); };
            list.push_back(
                Marks::withCorners(Pixelate::descriptor(), Rect(shifted(200, 0), Size(120, 90))));
            list.push_back(Marks::withCorners(OverlayRectangle::descriptor(),
                                              Rect(shifted(0, 0), Size(150, 100))));
            list.push_back(Marks::withCorners(OverlayCircle::descriptor(),
                                              Rect(shifted(170, 120), Size(130, 110))));
            list.push_back(
                Marks::arrow(ArrowNormal::descriptor(), shifted(0, 280), shifted(160, 210)));
            list.push_back(
                Marks::withCorners(ShapeCircle::descriptor(), Rect(shifted(60, 40), Size(90, 70))));
            list.push_back(Marks::pen(
                {shifted(10, 150), shifted(60, 190), shifted(110, 140), shifted(160, 200)}));
            auto text =
                std::static_pointer_cast<Text>(Text::descriptor().create(shifted(200, 250)));
            text->setContents(QStringLiteral("Scrivlet 🙂"));
            text->setSizeToMatchContents();
            list.push_back(text);
        }
        for (const auto& mark : list)
            mark->setHasShadow(true);
        seed(list);
        waitForPrefetch();
    }

    CanvasRenderer& renderer() { return canvas().renderer(); }

    void waitForPrefetch()
    {
        for (int turns = 0; canvas().hasPendingPrefetch() && turns < 1000; ++turns)
            QApplication::processEvents();
        ASSERT_FALSE(canvas().hasPendingPrefetch());
    }

    // The part `logical` (widget points) of the canvas as `paint` draws it through a painter
    // into a picture of the whole canvas, transparent elsewhere.
    QImage painted(const std::function<void(QPainter&, const QRectF&)>& paint, const QRect& logical)
    {
        const DeviceGrid grid = canvas().grid();
        QImage out(grid.deviceBounds().size(), QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(grid.scale);
        out.fill(Qt::transparent);
        {
            QPainter painter(&out);
            paint(painter, QRectF(logical));
        }
        return out;
    }
    QImage painted(CanvasRenderer& with, const QRect& logical)
    {
        return painted(
            [&](QPainter& painter, const QRectF& rect) {
                with.paint(painter, rect, canvas().grid(), canvas().scene());
            },
            logical);
    }

    // The whole canvas as a renderer that kept nothing yet makes it in one paint.
    QImage fresh()
    {
        CanvasRenderer renderer;
        return painted(renderer, canvas().rect());
    }
    // The whole canvas drawn live with plain Qt painting.
    QImage plain()
    {
        return painted(
            [&](QPainter& painter, const QRectF& rect) {
                PlainCanvasPainter::paint(painter, rect, canvas().grid(), canvas().scene());
            },
            canvas().rect());
    }

    static QImage part(const QImage& image, const QRect& device) { return image.copy(device); }

    size_t marksAboveTheVeil() const
    {
        return size_t(std::count_if(marks().begin(), marks().end(), [](const auto& g) {
            return DrawingOrder::passOf(*g) == DrawingPass::Marks;
        }));
    }
    size_t allTiles()
    {
        const QRect all = canvas().grid().deviceBounds();
        const auto count = [](int side) {
            return (side + CanvasBackdrop::tileSize - 1) / CanvasBackdrop::tileSize;
        };
        return size_t(count(all.width())) * size_t(count(all.height()));
    }
};

TEST_F(CanvasFirstPaintTest, TheFirstFrameShowsWhatIsInViewAndTheRestFollowsUnchanged)
{
    const QImage reference = fresh();
    // Copying kept rasters over kept tiles rounds differently from drawing in place, by a step or
    // two of a channel where shadows overlap.
    EXPECT_LE(largestDifference(reference, plain()), 2);
    const QRect visible = canvas().visibleRegion().boundingRect();
    ASSERT_LT(visible.width() * visible.height(), pictureWidth * pictureHeight / 2);

    // Opened afresh: nothing kept.
    renderer().rasters().clear();
    renderer().backdrop().clear();
    renderer().markTiles().clear();
    const QImage first = painted(renderer(), visible);
    const QRect device = canvas().grid().deviceRectForLogical(QRectF(visible));
    EXPECT_EQ(largestDifference(part(first, device), part(reference, device)), 0);
    // Only what the view shows was made for it.
    const size_t firstRasters = renderer().rasters().count();
    const size_t firstTiles = renderer().backdrop().tileCount();
    EXPECT_GT(firstRasters, 0u);
    EXPECT_LT(firstRasters, marksAboveTheVeil()) << "marks out of view are made later";
    EXPECT_LT(firstTiles, allTiles()) << "tiles out of view are made later";
    EXPECT_LT(renderer().markTiles().tileCount(), allTiles());

    // The rest is made a batch per turn once the frame is shown.
    canvas().repaint(visible);
    EXPECT_TRUE(canvas().hasPendingPrefetch());
    waitForPrefetch();
    EXPECT_EQ(renderer().rasters().count(), marksAboveTheVeil());
    EXPECT_EQ(renderer().backdrop().tileCount(), allTiles());
    EXPECT_EQ(renderer().markTiles().tileCount(), allTiles());

    // Painting from what was made ahead gives the paint made at once, pixel for pixel, and makes
    // nothing more.
    const QImage later = painted(renderer(), canvas().rect());
    EXPECT_EQ(largestDifference(later, reference), 0);
    EXPECT_EQ(renderer().rasters().count(), marksAboveTheVeil());
}

TEST_F(CanvasFirstPaintTest, ARepaintCopiesTheMarksFlattenedWithoutTheirRasters)
{
    const QImage before = painted(renderer(), canvas().rect());
    // As when more marks than the raster budget holds pushed them out.
    renderer().rasters().clear();
    const QImage after = painted(renderer(), canvas().rect());
    EXPECT_EQ(renderer().rasters().count(), 0u) << "no mark was drawn again";
    EXPECT_EQ(largestDifference(after, before), 0);

    // A selected mark and those above it are drawn on top of the marks under it, which stay
    // flattened: only theirs are made.
    size_t selected = 0;
    while (DrawingOrder::passOf(*marks()[selected]) != DrawingPass::Marks)
        ++selected;
    selected += marksAboveTheVeil() / 2;
    window.setSelectionIndexes({selected});
    settle();
    // The tiles as this selection has them, as any frame shown since would leave them; then the
    // rasters go.
    painted(renderer(), canvas().rect());
    renderer().rasters().clear();
    const QImage withSelection = painted(renderer(), canvas().rect());
    size_t above = 0;
    for (size_t i = selected; i < marks().size(); ++i)
        above += DrawingOrder::passOf(*marks()[i]) == DrawingPass::Marks ? 1 : 0;
    EXPECT_GT(renderer().rasters().count(), 0u);
    EXPECT_LE(renderer().rasters().count(), above);
    EXPECT_EQ(largestDifference(withSelection, fresh()), 0);
    EXPECT_LE(largestDifference(withSelection, plain()), 2);

    // The marks between go back into the tiles, or out of them, as the selection moves; a
    // selected mark removed takes its place in the tiles with it.
    for (const IndexSet& selection : {IndexSet{selected - 2}, IndexSet{selected + 1}, IndexSet{}}) {
        window.setSelectionIndexes(selection);
        settle();
        EXPECT_EQ(largestDifference(painted(renderer(), canvas().rect()), fresh()), 0);
    }
    window.setSelectionIndexes({selected});
    settle();
    document.removeGraphicsAtIndexes({selected});
    settle();
    EXPECT_EQ(largestDifference(painted(renderer(), canvas().rect()), fresh()), 0);
}

TEST_F(CanvasFirstPaintTest, AChangedHighlightRedrawsOnlyWhereItsOutlineWent)
{
    // Where the canvas gets painted again after each change.
    struct Painted : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
        QRegion region;
    } paints;
    canvas().installEventFilter(&paints);
    const QRect visible = canvas().visibleRegion().boundingRect();

    // The highlights in view: a rectangle and an oval.
    std::vector<Graphic*> highlights;
    for (const auto& g : marks()) {
        const Rect inView(0, pictureHeight - visible.height(), visible.width(), visible.height());
        if (DrawingOrder::isHighlight(*g) && CanvasRenderer::paintedBounds(*g).intersects(inView))
            highlights.push_back(g.get());
    }
    ASSERT_EQ(highlights.size(), 2u);

    Graphic& rectangle = *highlights[0];
    Graphic& oval = *highlights[1];

    // A selected highlight's handles go with it: its corners are painted again where they were.
    for (size_t i = 0; i < marks().size(); ++i) {
        if (marks()[i].get() == &rectangle)
            window.setSelectionIndexes({i});
    }
    settle();
    paints.region = {};
    const Rect outline =
        Rect::fromQt(static_cast<Overlay&>(rectangle).drawingPath().boundingRect());
    rectangle.translateWithDelta({1, 0}, {});
    settle();
    for (const Point corner :
         {Point(outline.minX(), outline.minY()), Point(outline.maxX(), outline.maxY())}) {
        const QRect handle =
            ViewGeometry::toQt(Rect(corner.x - 8, corner.y - 8, 16, 16), canvas().height())
                .toAlignedRect();
        EXPECT_TRUE((QRegion(handle) - paints.region).isEmpty());
    }
    EXPECT_EQ(largestDifference(painted(renderer(), canvas().rect()), fresh()), 0);
    window.setSelectionIndexes({});

    struct Step {
        const char* what;
        std::function<void()> change;
        bool whole;
    };
    const std::vector<Step> steps{
        {"rectangle one point right",
         [&] {
             rectangle.translateWithDelta({1, 0}, {});
         },
         false},
        {"oval three across, two down",
         [&] {
             oval.translateWithDelta({3, -2}, {});
         },
         false},
        {"rectangle far away",
         [&] {
             rectangle.translateWithDelta({60, 45}, {});
         },
         false},
        {"oval resized",
         [&] {
             HandleArray h = oval.handles();
             h[2] = h[2] + Point(25, 15);
             oval.setHandles(h);
         },
         false},
        {"rectangle's shadow off", [&] { rectangle.setHasShadow(false); }, false},
        {"rectangle deleted",
         [&] {
             for (size_t i = 0; i < marks().size(); ++i) {
                 if (marks()[i].get() == &rectangle)
                     document.removeGraphicsAtIndexes(IndexSet{i});
             }
         },
         true},
    };
    for (const Step& step : steps) {
        settle();
        paints.region = {};
        step.change();
        settle();
        const QRect repainted = paints.region.boundingRect();
        if (step.whole)
            EXPECT_EQ(repainted, visible) << step.what;
        else
            EXPECT_LT(repainted.width() * repainted.height(),
                      visible.width() * visible.height() / 4)
                << step.what;
        const QImage kept = painted(renderer(), canvas().rect());
        EXPECT_EQ(largestDifference(kept, fresh()), 0) << step.what;
    }
}

} // namespace
} // namespace scrivlet::test
