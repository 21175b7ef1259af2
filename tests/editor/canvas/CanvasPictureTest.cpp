// SPDX-License-Identifier: GPL-3.0-or-later
#include "CanvasFixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace scrivlet::test {
namespace {

constexpr int pictureWidth = 600;
constexpr int pictureHeight = 400;

// A canvas over a striped picture with one mark of every kind, a highlight of each shape among
// them, and a selection: the picture a person looks at to judge the canvas.
class CanvasPictureTest : public CanvasFixture {
protected:
    CanvasPictureTest() : CanvasFixture(stripes({pictureWidth, pictureHeight})) {}

    // A pixel of the canvas at a y-up point.
    static QColor at(const QImage& image, double x, double y)
    {
        return image.pixelColor(int(x), int(pictureHeight - y));
    }
};

TEST_F(CanvasPictureTest, EveryKindOfMarkWithASelectionAndHighlights)
{
    auto text = std::static_pointer_cast<Text>(Text::descriptor().create({60, 190}));
    text->setContents(QStringLiteral("Scrivlet 🙂"));
    text->setSizeToMatchContents();
    seed({
        Marks::withCorners(Pixelate::descriptor(), Rect(420, 60, 140, 100)),
        Marks::withCorners(OverlayRectangle::descriptor(), Rect(40, 40, 160, 110)),
        Marks::withCorners(OverlayCircle::descriptor(), Rect(240, 40, 140, 120)),
        Marks::arrow(ArrowNormal::descriptor(), {40, 360}, {200, 290}),
        Marks::arrow(ArrowLine::descriptor(), {40, 300}, {200, 250}),
        Marks::withCorners(ShapeRectangle::descriptor(), Rect(240, 250, 120, 90)),
        Marks::withCorners(ShapeCircle::descriptor(), Rect(400, 250, 150, 100)),
        Marks::pen({{250, 200}, {300, 230}, {350, 190}, {400, 225}, {440, 200}}),
        text,
    });
    window.setSelectionIndexes({0, 5});
    settle();

    const QImage image = shown();
    const QString path = QDir(SCRIVLET_TEST_OUTPUT_DIR).filePath("canvas-every-mark.png");
    ASSERT_TRUE(image.save(path)) << path.toStdString();

    // The veil dims the picture outside the highlights by a third and leaves them clear.
    const QColor dimmed = at(image, 12, 20); // a white stripe (x 8-15), outside everything
    EXPECT_NEAR(dimmed.red(), 171, 2);
    EXPECT_EQ(dimmed.red(), dimmed.blue());
    EXPECT_EQ(at(image, 120, 95), QColor(Qt::white)) << "inside the highlight, a white stripe";
    EXPECT_EQ(at(image, 314, 100), QColor(Qt::white)) << "inside the oval highlight";
    // The marks lie above the veil, in their own colour.
    EXPECT_EQ(at(image, 300, 340), Graphic::defaultColor().toQt()) << "the rectangle's top edge";
    // The selected rectangle's corner handle, and the pixelated area's above the veil.
    const QColor handle(11, 106, 255);
    EXPECT_EQ(at(image, 240, 250), handle);
    EXPECT_EQ(at(image, 420, 160), handle);
    // The mosaic replaces the stripes with the grey of its cells: neither a black stripe nor a
    // white one keeps its dimmed colour inside the pixelated area.
    EXPECT_NE(at(image, 496, 110), QColor(Qt::black));
    EXPECT_NE(at(image, 504, 110), dimmed);
    // Nothing stale: the screen shows what drawing everything afresh gives.
    EXPECT_LE(largestDifference(image, drawnLive()), 2);
}

} // namespace
} // namespace scrivlet::test
