// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/text/GlyphOutlineStroker.h"

#include "model/marks/Graphic.h"
#include "model/text/TextLayout.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace scrivlet;

namespace {

TextFormat formatOf(double size)
{
    TextFormat f;
    f.fontSize = size;
    return f;
}

// The outlines drawn with `draw` on a transparent image, at `scale` and moved by a fraction of
// a pixel, as the offscreen images of a text are.
template <typename Draw> QImage drawn(double scale, const Draw& draw)
{
    QImage image(900, 500, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.translate(10.3, 10.6);
    draw(painter);
    return image;
}

TEST(GlyphOutlineStroker, StampsDrawWhatStrokingEveryGlyphWhereItIsDraws)
{
    Graphic::registerDefaults(UserDefaults::standard());
    const QString text = QStringLiteral("Stamped outlines of words, wrapped over a few lines; "
                                        "the same glyphs again and again, at 12.5 and 1/3");
    const QPen pen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Small glyphs are stamped; those of the largest size are too large for a stamp.
    for (const double size : {12.0, 28.0, 150.0}) {
        for (const double scale : {1.0, 1.5}) {
            SCOPED_TRACE(testing::Message() << size << " pt at " << scale);
            const TextLayout::GlyphOutlines glyphs =
                TextLayout::shared().glyphOutlines(text, formatOf(size), 500);
            const QImage stamped =
                drawn(scale, [&](QPainter& p) { GlyphOutlineStroker::stroke(p, pen, glyphs); });
            const QImage inPlace = drawn(scale, [&](QPainter& p) {
                p.setPen(pen);
                for (const auto& glyph : glyphs.placed)
                    p.drawPath(glyphs.shapes[glyph.shape].translated(glyph.position));
            });
            int inked = 0;
            int differing = 0;
            for (int y = 0; y < stamped.height(); ++y) {
                for (int x = 0; x < stamped.width(); ++x) {
                    const int a = qAlpha(inPlace.pixel(x, y));
                    inked += a > 0 ? 1 : 0;
                    // A stamp sits within an eighth of a pixel of its glyph: its edges shift
                    // by about that much, a few pixels where edges meet by more.
                    const int difference = std::abs(a - qAlpha(stamped.pixel(x, y)));
                    differing += difference > 40 ? 1 : 0;
                }
            }
            ASSERT_GT(inked, 2000);
            // At most 0.75 % measured (28 points at full size).
            EXPECT_LT(differing, inked / 100);
            EXPECT_EQ(stamped.pixel(2, 2), 0u);
        }
    }
}

} // namespace
