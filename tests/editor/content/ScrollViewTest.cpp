// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/ScrollView.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

TEST(Centring, RoundsHalfAPointAwayFromZero)
{
    struct Case {
        double document;
        double visible;
        double origin;
    };
    for (const Case& c : {Case{100, 201, -51}, Case{100, 200, -50}, Case{100, 100, 0},
                          Case{100, 103, -2}, Case{100, 101, -1}, Case{0, 7, -4}}) {
        EXPECT_EQ(ScrollView::centredClipOrigin(c.document, c.visible), c.origin)
            << c.document << " in " << c.visible;
    }
}

TEST(Centring, EachAxisIsDecidedOnItsOwn)
{
    struct Case {
        QSize document;
        QSize visible;
        QPoint scroll;
        QPoint position;
    };
    const Case cases[] = {
        // 101 points to spare across: 51 on the left. Down: 51 at the bottom (y up), so 50 on
        // top.
        {{100, 100}, {201, 201}, {0, 0}, {51, 50}},
        // Narrow and tall: centred across, scrolled down by the scroll bar.
        {{100, 500}, {201, 300}, {0, 120}, {51, -120}},
        // Wide and short: scrolled across, centred down.
        {{500, 100}, {300, 200}, {40, 0}, {-40, 50}},
        // The same size: at the origin.
        {{300, 200}, {300, 200}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScrollView::documentPosition(c.document, c.visible, c.scroll), c.position)
            << c.document.width() << "x" << c.document.height();
    }
}

TEST(ScrollView, PlacesItsDocumentViewAndScrollsOnlyTheAxisThatNeedsIt)
{
    ScrollView view;
    view.resize(201, 300);
    auto* document = new QWidget;
    document->resize(100, 500);
    view.setDocumentView(document);
    view.show();

    EXPECT_EQ(document->parentWidget(), view.viewport());
    const QSize visible = view.viewport()->size();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 500 - visible.height());
    EXPECT_EQ(document->x(), int(-ScrollView::centredClipOrigin(100, visible.width())));

    view.verticalScrollBar()->setValue(70);
    EXPECT_EQ(document->y(), -70);
    view.scrollToTop();
    EXPECT_EQ(document->y(), 0);

    // A document view that changes size is placed again.
    document->resize(100, 50);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(document->pos(), ScrollView::documentPosition({100, 50}, visible, {0, 0}));
}

TEST(ScrollView, ShowsTheEditorsGreyBehindThePicture)
{
    EXPECT_EQ(ScrollView::backgroundColor(), QColor::fromRgbF(30 / 255.0, 30 / 255.0, 30 / 255.0));
    ScrollView view;
    view.resize(40, 30);
    view.show();
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(20, 15), ScrollView::backgroundColor());
}

} // namespace
} // namespace scrivlet
