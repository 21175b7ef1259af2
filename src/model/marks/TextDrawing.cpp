// SPDX-License-Identifier: GPL-3.0-or-later
// How a text mark paints: its glyphs and outline through offscreen images, and its frames.
#include "model/marks/Text.h"

#include "model/ModelConstants.h"
#include "model/text/GlyphOutlineStroker.h"
#include "model/text/TextLayout.h"
#include "platform/drawing/graphics/GraphicsContext.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace scrivlet {

namespace {

// The offscreen images extend this far around the box, room for the outline and its shadow.
constexpr double offscreenMargin = 100;
// No canvas shows more than this; a box from a damaged file that would need a larger image
// draws nothing instead.
constexpr double largestOffscreenSide = 16384;
constexpr double largestOffscreenArea = double(1 << 26);

} // namespace

void Text::drawContentsInView(GraphicsContext& gc, const DrawingTarget&, bool isBeingCreated,
                              bool isBeingEdited) const
{
    if (isBeingCreated) {
        drawEditSelection(gc);
        return;
    }
    if (isBeingEdited) {
        // The editing view draws the glyphs itself.
        drawEditSelection(gc);
        drawContentsWithOutline(gc, m_hasOutline, false);
        return;
    }
    drawContentsWithOutline(gc, m_hasOutline, true);
}

void Text::drawSelectionInView(GraphicsContext& gc, const View*) const
{
    QPainterPath frame;
    frame.addRect(bounds().offsetBy(0.5, 0.5).toQt());
    gc.save();
    gc.setLineWidth(1);
    gc.strokePath(frame, colors::selectionBlue());
    gc.restore();
}

void Text::drawEditSelection(GraphicsContext& gc) const
{
    QPainterPath frame;
    frame.addRect(bounds().offsetBy(0.5, 0.5).toQt());
    gc.save();
    gc.setLineWidth(1);
    gc.strokePath(frame, Color::white(150.0 / 255.0, 0.7));
    gc.restore();
}

QImage Text::offscreenImage(double scale, const std::function<void(QPainter&)>& paint) const
{
    const Rect b = bounds();
    const double width = b.width() + 2 * offscreenMargin;
    const double height = b.height() + 2 * offscreenMargin;
    const double pixelsWide = std::ceil(width * scale);
    const double pixelsHigh = std::ceil(height * scale);
    if (!(pixelsWide > 0 && pixelsHigh > 0) || pixelsWide > largestOffscreenSide ||
        pixelsHigh > largestOffscreenSide || pixelsWide * pixelsHigh > largestOffscreenArea)
        return {};
    QImage image(int(pixelsWide), int(pixelsHigh), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.scale(pixelsWide / width, pixelsHigh / height);
    paint(painter);
    return image;
}

void Text::drawContentsWithOutline(GraphicsContext& gc, bool outline, bool text) const
{
    if (m_contents.isEmpty() || (!outline && !text))
        return;
    const double scale = std::abs(gc.scaleFactor());
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    const Rect b = bounds();
    const TextFormat f = format();
    const double width = layoutWidth(b.width());
    const Rect dest = b.insetBy(-offscreenMargin, -offscreenMargin);
    const QPointF topLeft(offscreenMargin, offscreenMargin);
    TextLayout& layout = TextLayout::shared();

    const Drawn drawn{m_contents, f, width, b, color(), m_hasOutline};
    if (!(drawn == m_drawn)) {
        m_drawn = drawn;
        m_keptOutline.clear();
        m_keptGlyphs.clear();
    }

    gc.save();
    // Light glyphs cast a shadow themselves; dark ones get a light outline, which casts it.
    if (m_hasOutline != color().isLight())
        gc.setShadow(markShadow(scale));
    if (m_hasOutline && outline && !gc.drawKept(m_keptOutline, dest)) {
        gc.keepNextDrawingIn(&m_keptOutline);
        const TextLayout::GlyphOutlines glyphs = layout.glyphOutlines(m_contents, f, width);
        const Color stroke = color().isLight() ? Color::rgb(0, 0, 0) : Color::rgb(1, 1, 1);
        // Stroked without a fill, and underneath the glyphs, so only its outer half shows. A
        // glyph at a time keeps the cost in proportion to the text; where the outlines of two
        // glyphs meet, only the antialiased edges of the overlap blend differently from stroking
        // them as one.
        gc.drawImage(offscreenImage(scale,
                                    [&](QPainter& p) {
                                        p.translate(topLeft);
                                        GlyphOutlineStroker::stroke(
                                            p,
                                            QPen(stroke.toQt(), outlineWidth(), Qt::SolidLine,
                                                 Qt::RoundCap, Qt::RoundJoin),
                                            glyphs);
                                    }),
                     dest);
    }
    if (m_hasOutline && outline)
        gc.clearShadow();
    if (text && !gc.drawKept(m_keptGlyphs, dest)) {
        gc.keepNextDrawingIn(&m_keptGlyphs);
        gc.drawImage(
            offscreenImage(scale,
                           [&](QPainter& p) { layout.draw(p, topLeft, m_contents, f, width); }),
            dest);
    }
    gc.restore();
}

} // namespace scrivlet
