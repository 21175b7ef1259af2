// SPDX-License-Identifier: GPL-3.0-or-later
// A person with two screens at twice the usual density opens a capture made at that density.
#include "JourneyTest.h"
#include "SecondScreen.h"

namespace scrivlet::e2e {
namespace {

using HighDensityJourney = JourneyTest;

TEST_F(HighDensityJourney, TheEditorShowsADoubleDensityPicturePixelForPixel)
{
    const SecondScreen screens;
    if (!screens.isReady())
        GTEST_SKIP() << "no second screen: " << screens.error().toStdString();
    app.setEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));

    // A capture of a screen at device pixel ratio 2 (144 dpi): a pattern of single pixels, which
    // any scaling on the way to the screen would smear.
    QImage picture(240, 160, QImage::Format_RGB32);
    const QRgb other = qRgb(0xf2, 0xd0, 0x2c);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (x + y) % 2 == 0 ? kPictureColor.rgb() : other);
    }
    constexpr int kDoubleDensityDotsPerMeter = 5669;
    picture.setDotsPerMeterX(kDoubleDensityDotsPerMeter);
    picture.setDotsPerMeterY(kDoubleDensityDotsPerMeter);
    const QString file = app.path(QStringLiteral("dense.png"));
    ASSERT_TRUE(picture.save(file, "PNG"));

    const Desktop::Window editor = openPicture(file);
    ASSERT_TRUE(editor);
    const QImage look = settledLook(editor);
    step(QStringLiteral("the editor shows the double density picture"));
    const QRect area = pictureArea(look);
    ASSERT_EQ(area.size(), picture.size())
        << "the picture shows at " << area.width() << "x" << area.height()
        << " screen pixels, not one screen pixel for each of its own";
    EXPECT_EQ(look.copy(area), picture.convertToFormat(QImage::Format_RGB32))
        << difference(look.copy(area), picture);
    const QRect frame = desktop.frameGeometry(editor);
    EXPECT_TRUE(screens.first().contains(frame) || screens.second().contains(frame))
        << "the editor straddles the two screens";
}

} // namespace
} // namespace scrivlet::e2e
