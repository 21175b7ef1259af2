// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/toolbar/ToolbarImages.h"

#include "editor/toolbar/ToolbarEntries.h"
#include "platform/drawing/graphics/DrawnImages.h"

#include <QPainter>
#include <QPainterPath>

#include <optional>

namespace scrivlet {

namespace {

// Shared by the pictures below: ink for strokes and dark fills, accent for highlights.
const QColor ink(0x33, 0x33, 0x33);
const QColor accent(0xf5, 0x9e, 0x0b);

// Round caps and joins, 2 points wide by default; text, crop, emoji and export pass their own
// widths.
QPen inkPen(double width = 2)
{
    QPen pen(ink, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Like the functions after it, drawn in points on the square the table gives its picture, 18 by 18
// for tools. The shaft stops at (13, 5), under the filled head whose tip is at (15, 3).
void arrow(QPainter& p)
{
    p.setPen(inkPen());
    p.drawLine(QPointF(4, 14), QPointF(13, 5));
    QPainterPath head;
    head.moveTo(15, 3);
    head.lineTo(7.5, 5.5);
    head.lineTo(12.5, 10.5);
    head.closeSubpath();
    p.fillPath(head, accent);
}

void line(QPainter& p)
{
    p.setPen(inkPen());
    p.drawLine(QPointF(4, 14), QPointF(14, 4));
}

void rectangle(QPainter& p)
{
    p.setPen(inkPen());
    p.drawRoundedRect(QRectF(3, 5, 12, 9), 1, 1);
}

void oval(QPainter& p)
{
    p.setPen(inkPen());
    p.drawEllipse(QRectF(3, 4, 12, 10));
}

void rectangleOverlay(QPainter& p)
{
    p.fillRect(QRectF(2, 2, 14, 14), QColor(0, 0, 0, 110));
    p.fillRect(QRectF(5, 6, 8, 6), accent);
}

void ovalOverlay(QPainter& p)
{
    p.fillRect(QRectF(2, 2, 14, 14), QColor(0, 0, 0, 110));
    p.setBrush(accent);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(4.5, 5.5, 9, 7));
}

void text(QPainter& p)
{
    // A T: the crossbar runs from x = 4 to 14 and the stem goes down at x = 9.
    p.setPen(inkPen(2.2));
    p.drawLine(QPointF(4, 4), QPointF(14, 4));
    p.drawLine(QPointF(9, 4), QPointF(9, 15));
}

void pixelate(QPainter& p)
{
    // A 3 by 3 checkerboard of 4-point cells covering (3, 3) to (15, 15); cells where x + y is
    // even take shade 90, so the corners and the centre are dark.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const int shade = (x + y) % 2 == 0 ? 90 : 200;
            p.fillRect(QRectF(3 + x * 4, 3 + y * 4, 4, 4), QColor(shade, shade, shade));
        }
    }
}

void pen(QPainter& p)
{
    p.setPen(inkPen());
    QPainterPath path;
    path.moveTo(3, 13);
    path.cubicTo(6, 4, 9, 16, 15, 5);
    p.drawPath(path);
}

void crop(QPainter& p)
{
    // Two L shapes, each offset 3 points from the other, cross to form the crop corners.
    p.setPen(inkPen(1.8));
    p.drawPolyline(QPolygonF({QPointF(5, 2), QPointF(5, 13), QPointF(16, 13)}));
    p.drawPolyline(QPolygonF({QPointF(2, 5), QPointF(13, 5), QPointF(13, 16)}));
}

void emoji(QPainter& p)
{
    p.setPen(QPen(QColor(0xb4, 0x6a, 0x00), 1));
    p.setBrush(QColor(0xfc, 0xc8, 0x2f));
    p.drawEllipse(QRectF(2.5, 2.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QRectF(6, 6.5, 2, 2.5));
    p.drawEllipse(QRectF(10, 6.5, 2, 2.5));
    p.setPen(inkPen(1.2));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree: the arc starts at 200° and spans 140°, ending
    // at 340°, the lower part of the ellipse.
    p.drawArc(QRectF(5.5, 7, 7, 5.5), 200 * 16, 140 * 16);
}

void exportIcon(QPainter& p)
{
    p.setPen(inkPen(1.8));
    // An open box with a gap at the top and an arrow rising out of it.
    p.drawPolyline(QPolygonF({QPointF(6, 7), QPointF(4, 7), QPointF(4, 16), QPointF(14, 16),
                              QPointF(14, 7), QPointF(12, 7)}));
    p.drawLine(QPointF(9, 2.5), QPointF(9, 11));
    p.drawPolyline(QPolygonF({QPointF(6, 5.5), QPointF(9, 2.5), QPointF(12, 5.5)}));
}

void downArrow(QPainter& p)
{
    QPainterPath path;
    // The triangle fills its whole 7 by 4 image and points down.
    path.moveTo(0, 0);
    path.lineTo(7, 0);
    path.lineTo(3.5, 4);
    path.closeSubpath();
    p.fillPath(path, Qt::black);
}

void buttonArrow(QPainter& p)
{
    QPainterPath path;
    path.moveTo(5, 1);
    path.lineTo(5, 5);
    path.lineTo(1, 5);
    path.closeSubpath();
    p.fillPath(path, ink);
}

void sliderBackground(QPainter& p)
{
    // A wedge: thin on the small end, thick on the large one.
    QPainterPath path;
    // Starts at zero height at x = 0 and opens to 8 points (y 1 to 9) at x = 43, the slider's
    // width.
    path.moveTo(0, 5);
    path.lineTo(43, 1);
    path.lineTo(43, 9);
    path.closeSubpath();
    p.fillPath(path, Qt::black);
}

void sliderKnob(QPainter& p)
{
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.setBrush(Qt::white);
    // Inset half a point so the one-point stroke stays inside the 12 by 12 image.
    p.drawEllipse(QRectF(0.5, 0.5, 11, 11));
}

void separator(QPainter& p)
{
    // One point wide and 20 tall, centred in the 14 by 28 image.
    p.fillRect(QRectF(6.5, 4, 1, 20), QColor(0, 0, 0, 60));
}

const DrawnImages& pictures()
{
    // Built once; each line gives the picture's size in points and the function that draws it.
    static const DrawnImages all({
        {QStringLiteral("Toolbar Arrow"), {{18, 18}, arrow}},
        {QStringLiteral("Toolbar Line"), {{18, 18}, line}},
        {QStringLiteral("Toolbar Rectangle"), {{18, 18}, rectangle}},
        {QStringLiteral("Toolbar Oval"), {{18, 18}, oval}},
        {QStringLiteral("Toolbar Rectangle Overlay"), {{18, 18}, rectangleOverlay}},
        {QStringLiteral("Toolbar Oval Overlay"), {{18, 18}, ovalOverlay}},
        {QStringLiteral("Toolbar Text"), {{18, 18}, text}},
        {QStringLiteral("Toolbar Pixelate"), {{18, 18}, pixelate}},
        {QStringLiteral("Toolbar Pen"), {{18, 18}, pen}},
        {QStringLiteral("Toolbar Crop"), {{18, 18}, crop}},
        {QStringLiteral("Toolbar Emoji"), {{18, 18}, emoji}},
        {QStringLiteral("Toolbar Export"), {{18, 18}, exportIcon}},
        {QStringLiteral("DownArrowBlack"), {{7, 4}, downArrow}},
        {QStringLiteral("Toolbar Button Arrow"), {{6, 6}, buttonArrow}},
        {QStringLiteral("ToolSizeSliderBackground"), {{43, 10}, sliderBackground}},
        {QStringLiteral("ToolSizeSliderKnob"), {{12, 12}, sliderKnob}},
        {QStringLiteral("Toolbar Separator"), {{14, 28}, separator}},
    });
    return all;
}

// The picture a kind's toolbar entry draws itself, as its own one-picture set.
std::optional<DrawnImages> entryPicture(const QString& name)
{
    // Builds a fresh one-picture set on every call for a name an entry draws itself.
    const ToolbarEntries::Entry* entry = ToolbarEntries::withPicture(name);
    if (!entry)
        return std::nullopt;
    return DrawnImages({{name, {{18, 18}, entry->picture}}});
}

} // namespace

QSize ToolbarImages::pointSize(const QString& name)
{
    // An entry's own picture is looked up first, so it wins over a table picture of the same name.
    if (const auto own = entryPicture(name))
        return own->pointSize(name);
    return pictures().pointSize(name);
}

QImage ToolbarImages::image(const QString& name, double devicePixelRatio)
{
    if (const auto own = entryPicture(name))
        return own->image(name, devicePixelRatio);
    return pictures().image(name, devicePixelRatio);
}

QImage ToolbarImages::templateImage(const QImage& image, const QColor& color)
{
    // ToolbarButton uses this for its shape-only look.
    return DrawnImages::templateImage(image, color);
}

} // namespace scrivlet
