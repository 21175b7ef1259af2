// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/ScratchLayer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace scrivlet;

namespace {

// True when some part holds the pixel. Parts are tried in turn, so their order and any overlap do
// not matter.
bool inAnyPart(const std::vector<QRect>& parts, int x, int y)
{
    return std::any_of(parts.begin(), parts.end(),
                       [&](const QRect& r) { return r.contains(x, y); });
}

} // namespace

// Sparse ink, a pixel with nothing but a colour bit, and sizes that are no multiple of the tiles:
// every inked pixel lies in a part, and a 32-pixel tile without ink lies in none.
TEST(ScratchLayer, InkedPartsHoldEveryInkedPixelAndNoEmptyTile)
{
    for (const QSize size : {QSize(100, 70), QSize(32, 32), QSize(31, 5), QSize(1, 1)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        QImage layer(size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        // Seeding with the width gives each size its own scatter of pixels, repeatable from run to
        // run.
        std::mt19937 rng(size.width());
        std::uniform_int_distribution<int> x(0, size.width() - 1);
        std::uniform_int_distribution<int> y(0, size.height() - 1);
        for (int i = 0; i < 6; ++i)
            layer.setPixel(x(rng), y(rng), i == 0 ? 0x00000001u : 0xff102030u);
        const std::vector<QRect> parts = inkedParts(layer);
        for (int py = 0; py < size.height(); ++py) {
            for (int px = 0; px < size.width(); ++px) {
                // Any non-zero pixel word counts as ink here.
                if (layer.pixel(px, py) != 0) {
                    EXPECT_TRUE(inAnyPart(parts, px, py)) << px << ", " << py;
                }
            }
        }
        for (const QRect& part : parts) {
            EXPECT_TRUE(layer.rect().contains(part));
            // Each 32-wide slice of a part is checked, clipped to the layer for widths like 31 or
            // 100. Each slice must hold some ink, so no part may span an empty tile.
            for (int tx = part.left(); tx <= part.right(); tx += 32) {
                const QRect tile = QRect(tx, part.top(), 32, part.height()) & layer.rect();
                bool any = false;
                for (int py = tile.top(); py <= tile.bottom(); ++py)
                    for (int px = tile.left(); px <= tile.right(); ++px)
                        any = any || layer.pixel(px, py) != 0;
                EXPECT_TRUE(any) << tile.x() << ", " << tile.y();
            }
        }
    }
}
