// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/ViewGeometry.h"

#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace scrivlet {
namespace {

TEST(PixelAlignment, MovesUpOrRightToTheNextPixel)
{
    struct Case {
        double v;
        double scale;
        double aligned;
    };
    for (const Case& c : {Case{10.3, 2, 10.5}, Case{10.3, 1, 11}, Case{7, 2, 7}, Case{7.0, 1, 7},
                          Case{-10.3, 2, -10}, Case{10.5, 2, 10.5}, Case{10.51, 2, 11},
                          Case{0.1, 1.5, 2.0 / 3.0}, Case{3, 0, 3}, Case{2.2, NAN, 3}}) {
        EXPECT_DOUBLE_EQ(ViewGeometry::alignUp(c.v, c.scale), c.aligned)
            << c.v << " at " << c.scale;
    }
    EXPECT_EQ(ViewGeometry::alignToNearestPixel(Point(10.3, 7.0), 2), Point(10.5, 7.0));
    EXPECT_EQ(ViewGeometry::alignToNearestPixel(Point(10.3, 7.0), 1), Point(11, 7));
}

// Aligning a point that is already on the grid must leave it there, or marks creep by a pixel
// each time a drag step aligns them again. At fractional scales k/s·s often comes out a hair
// above k, which a plain ceil turns into k + 1.
class AlignmentIdempotence : public ::testing::TestWithParam<double> {};

TEST_P(AlignmentIdempotence, GridValuesStayAndAligningTwiceChangesNothing)
{
    const double s = GetParam();
    for (int k = -200; k < 5000; ++k) {
        const double onGrid = k / s;
        ASSERT_EQ(ViewGeometry::alignUp(onGrid, s), onGrid) << k << "/" << s;
        const double off = onGrid + 0.37 / s;
        const double once = ViewGeometry::alignUp(off, s);
        ASSERT_EQ(ViewGeometry::alignUp(once, s), once) << off << " at " << s;
        ASSERT_GE(once, off);
        ASSERT_LT(once - off, 1 / s);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, AlignmentIdempotence,
                         ::testing::Values(1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 3.0));

TEST(PixelAlignment, TheFloatingPointTrapIsRealAtOneAndThreeQuarters)
{
    // The case the tolerance is for: without it this value would move to 30/1.75.
    const double v = 29 / 1.75;
    ASSERT_GT(v * 1.75, 29.0);
    EXPECT_EQ(ViewGeometry::alignUp(v, 1.75), v);
}

TEST(ViewCoordinates, FlipsBetweenYUpAndYDown)
{
    EXPECT_EQ(ViewGeometry::toQt(Rect(10, 20, 30, 40), 100), QRectF(10, 40, 30, 40));
    EXPECT_EQ(ViewGeometry::fromQt(QRectF(10, 40, 30, 40), 100), Rect(10, 20, 30, 40));
    // A negative size is read standardised.
    EXPECT_EQ(ViewGeometry::toQt(Rect(40, 60, -30, -40), 100), QRectF(10, 40, 30, 40));
    EXPECT_EQ(ViewGeometry::fromQt(QPointF(5, 30), 100), Point(5, 70));
}

TEST(ViewCoordinates, EventLocationsAreFlippedBeforeTheyAreAligned)
{
    QWidget view;
    view.resize(100, 50);
    ASSERT_EQ(view.devicePixelRatioF(), 1.0);
    // y-down 10.3 is y-up 39.7, which aligns up to 40 (aligned y-down first it would be 39).
    EXPECT_EQ(ViewGeometry::pixelAlignedLocationFromEvent(view, QPointF(4.2, 10.3)), Point(5, 40));
}

TEST(Snapshot, HoldsOnlyTheVisiblePartAndGivesItsSizeInPoints)
{
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.resize(120, 80);
    auto* content = new QWidget;
    content->resize(300, 200);
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, Qt::red);
    content->setPalette(pal);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setWidget(content);
    area.show();

    const ViewGeometry::Snapshot shot =
        ViewGeometry::snapshotVisibleRectIncludingSubviews(*content);
    EXPECT_EQ(shot.visibleRect, QRect(0, 0, 120, 80));
    EXPECT_EQ(shot.pointSize, Size(120, 80));
    EXPECT_EQ(shot.pixmap.size(), QSize(120, 80) * shot.pixmap.devicePixelRatio());
    EXPECT_EQ(shot.pixmap.toImage().pixel(60, 40), QColor(Qt::red).rgb());
}

TEST(Snapshot, AHiddenViewGivesNothing)
{
    QWidget view;
    view.resize(10, 10);
    const ViewGeometry::Snapshot shot = ViewGeometry::snapshotVisibleRectIncludingSubviews(view);
    EXPECT_TRUE(shot.pixmap.isNull());
    EXPECT_EQ(shot.pointSize, Size());
}

} // namespace
} // namespace scrivlet
