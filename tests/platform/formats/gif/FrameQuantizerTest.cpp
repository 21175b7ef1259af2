// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/gif/FrameQuantizer.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace scrivlet;

namespace {

// 8 × 4 pixels: the left half dark blue, the right half orange.
QImage twoColours()
{
    // Columns 0 to 3 are the blue and columns 4 to 7 the orange, so two colours should quantise
    // almost exactly.
    QImage image(8, 4, QImage::Format_RGBX8888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, x < 4 ? qRgb(20, 40, 120) : qRgb(240, 140, 20));
    return image;
}

// The largest difference of one channel.
int distance(QRgb a, QRgb b)
{
    // Only the worst channel counts. A bound of 1 allows a level of rounding in the palette.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

TEST(FrameQuantizerTest, KeptPixelsShareOneTransparentEntryAfterTheColours)
{
    const QImage pixels = twoColours();
    // The first column stays as shown; everything else changed.
    std::vector<uint8_t> changed(32, 1);
    // Index y * 8 is column 0 of row y, so 4 of the 32 pixels are unchanged.
    for (int y = 0; y < 4; ++y)
        changed[size_t(y) * 8] = 0;
    // Both effort levels must keep the same layout: colours first, then one transparent entry.
    for (FrameQuantizer::Effort effort :
         {FrameQuantizer::Effort::Thorough, FrameQuantizer::Effort::Quick}) {
        const auto frame = FrameQuantizer::quantizeChange(pixels, changed, effort);
        ASSERT_TRUE(frame);
        // The transparent entry is the last palette index, after every colour.
        ASSERT_EQ(frame->transparentIndex, int(frame->palette.size()) - 1);
        EXPECT_LE(frame->palette.size(), 256u);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                // Indices are row by row over the same 8 × 4 grid as the mask.
                const uint8_t index = frame->indices[size_t(y) * 8 + size_t(x)];
                if (x == 0) {
                    EXPECT_EQ(index, frame->transparentIndex);
                    continue;
                }
                EXPECT_NE(index, frame->transparentIndex);
                // colourAt answers the palette colour chosen for that pixel, which must stay
                // within one level of the source.
                EXPECT_LE(distance(frame->colourAt(x, y), pixels.pixel(x, y)), 1) << x << ", " << y;
            }
    }
}

TEST(FrameQuantizerTest, AChangeOfEveryPixelHasNoTransparentEntry)
{
    // With every pixel changed, no entry is reserved, and transparentIndex is -1.
    const auto frame = FrameQuantizer::quantizeChange(twoColours(), std::vector<uint8_t>(32, 1),
                                                      FrameQuantizer::Effort::Thorough);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->transparentIndex, -1);
    EXPECT_LE(distance(frame->colourAt(7, 3), qRgb(240, 140, 20)), 1);
}

TEST(FrameQuantizerTest, RefusesAMaskThatDoesNotFitThePixels)
{
    QString why;
    // 31 mask bytes for 32 pixels is refused, with a falsy result and a reason written to `why`.
    EXPECT_FALSE(FrameQuantizer::quantizeChange(twoColours(), std::vector<uint8_t>(31, 1),
                                                FrameQuantizer::Effort::Thorough, &why));
    EXPECT_FALSE(why.isEmpty());
}
