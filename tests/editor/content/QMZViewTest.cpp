// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/QMZView.h"
#include "editor/content/SnapshotAnimationView.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <utility>

namespace scrivlet {
namespace {

// Scales x and y by s and leaves z at 1, as a layer transform for a flat view.
QMatrix4x4 scaled(float s)
{
    QMatrix4x4 m;
    m.scale(s, s, 1);
    return m;
}

TEST(ViewLayerFlag, AFlaggedLayerIgnoresAnchorAndAffineChangesButNotTheTransform)
{
    QMZView flagged;
    QMZView other;
    ASSERT_EQ(flagged.layer().anchorPoint(), Point(0.5, 0.5));
    // Only `flagged` gets the flag, so `other` shows what the same calls do without it.
    flagged.setIgnoreViewBackingLayerSynchronization(true);
    EXPECT_TRUE(flagged.layer().ignoresViewSynchronization());
    EXPECT_FALSE(other.layer().ignoresViewSynchronization());

    AffineTransform turn;
    turn.rotate(30);
    // Both views get identical calls, so any difference comes from the flag.
    for (QMZView* view : {&flagged, &other}) {
        view->layer().setAnchorPoint({0, 0});
        view->layer().setAffineTransform(turn);
    }
    // The flagged layer keeps its default anchor and the identity affine transform.
    EXPECT_EQ(flagged.layer().anchorPoint(), Point(0.5, 0.5));
    EXPECT_EQ(flagged.layer().affineTransform(), AffineTransform());
    EXPECT_EQ(other.layer().anchorPoint(), Point(0, 0));
    // The layer keeps its transform in single precision.
    const AffineTransform kept = other.layer().affineTransform();
    for (auto [got, want] : {std::pair{kept.a, turn.a},
                             {kept.b, turn.b},
                             {kept.c, turn.c},
                             {kept.d, turn.d},
                             {kept.tx, turn.tx},
                             {kept.ty, turn.ty}})
        EXPECT_NEAR(got, want, 1e-6);

    // The animation's scale still goes through.
    flagged.layer().setTransform(scaled(0.7f));
    // setTransform still takes effect on the flagged layer.
    EXPECT_EQ(flagged.layer().transform(), scaled(0.7f));

    flagged.setIgnoreViewBackingLayerSynchronization(false);
    // With the flag cleared, anchor changes take effect again.
    flagged.layer().setAnchorPoint({1, 1});
    EXPECT_EQ(flagged.layer().anchorPoint(), Point(1, 1));
}

TEST(ViewLayerFlag, TheTransformActsAboutTheAnchor)
{
    ViewLayer layer;
    layer.setTransform(scaled(0.5f));
    // About the centre of a 100 x 60 view: the corners move halfway in.
    const QTransform t = layer.paintTransform(100, 60);
    EXPECT_EQ(t.map(QPointF(0, 0)), QPointF(25, 15));
    EXPECT_EQ(t.map(QPointF(100, 60)), QPointF(75, 45));
    // About the bottom-left corner (y up): that corner stays, on screen the bottom-left.
    layer.setAnchorPoint({0, 0});
    // Anchor (0, 0) is the y-up bottom-left, which in Qt's y-down points is (0, 60), so that point
    // stays fixed.
    EXPECT_EQ(layer.paintTransform(100, 60).map(QPointF(0, 60)), QPointF(0, 60));
}

TEST(SnapshotAnimationView, DrawsItsPictureScaledAboutTheCentre)
{
    QPixmap picture(40, 40);
    picture.fill(Qt::red);
    SnapshotAnimationView view;
    // The snapshot view passes mouse events through to whatever lies beneath it.
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
    view.resize(40, 40);
    view.setImage(picture);
    // Half scale about the centre draws the 40-point picture over 10 to 30 on each axis.
    view.layer().setTransform(scaled(0.5f));

    QImage out(40, 40, QImage::Format_ARGB32_Premultiplied);
    // A transparent premultiplied fill leaves alpha 0 wherever the picture does not reach.
    out.fill(Qt::transparent);
    view.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(out.pixel(20, 20), QColor(Qt::red).rgba());
    // (11, 11) lies just inside the scaled picture, while (5, 5) and (35, 35) fall outside it.
    EXPECT_EQ(out.pixel(11, 11), QColor(Qt::red).rgba());
    EXPECT_EQ(qAlpha(out.pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(out.pixel(35, 35)), 0);
}

} // namespace
} // namespace scrivlet
