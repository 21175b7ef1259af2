// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/overlay/OverlayImages.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace scrivlet {

namespace {

// Every drawing function below works in a box of this many points on each side; image() scales the
// pixmap so these coordinates stay in points at any pixel ratio.
constexpr double kSide = 32.0;

// Round caps and joins soften the ends of the ticks, crosses and arrowheads.
QPen whitePen(double width)
{
    QPen pen(Qt::white, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void drawDone(QPainter& p)
{
    p.setPen(whitePen(2.0));
    // The circle is inset 2 points on each side, which leaves room for the pen; the tick is then
    // drawn with a thicker pen.
    p.drawEllipse(QRectF(2, 2, 28, 28));
    QPainterPath tick;
    tick.moveTo(9.5, 16.5);
    tick.lineTo(14, 21);
    tick.lineTo(22.5, 11.5);
    p.setPen(whitePen(3.0));
    p.drawPath(tick);
}

void drawDrag(QPainter& p)
{
    p.setPen(whitePen(2.5));
    p.drawLine(QPointF(16, 4), QPointF(16, 28));
    p.drawLine(QPointF(4, 16), QPointF(28, 16));
    // Draws an open arrowhead as two strokes that meet at tip; it is used once for each end of the
    // two crossing lines.
    const auto head = [&p](QPointF tip, QPointF a, QPointF b) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(tip);
        path.lineTo(b);
        p.drawPath(path);
    };
    head({16, 3}, {11, 8}, {21, 8});
    head({16, 29}, {11, 24}, {21, 24});
    head({3, 16}, {8, 11}, {8, 21});
    head({29, 16}, {24, 11}, {24, 21});
}

void drawFailed(QPainter& p)
{
    p.setPen(whitePen(2.0));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(whitePen(3.0));
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
}

void drawNetwork(QPainter& p)
{
    p.setPen(whitePen(2.5));
    const QPointF centre(16, 25);
    // Qt arc angles are in sixteenths of a degree, counterclockwise from three o'clock. Each arc
    // spans 45 to 135 degrees, the upper quarter around a centre near the bottom, and is followed
    // by a filled dot and a diagonal stroke across it.
    for (const double radius : {6.0, 12.0, 18.0})
        p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 45 * 16,
                  90 * 16);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 1.5, 1.5);
    p.drawLine(QPointF(5, 5), QPointF(27, 27));
}

} // namespace

QString OverlayImages::nameForIcon(int iconType)
{
    // Codes 1 to 4 map to the four names; 0 and any other code give an empty name, which image()
    // answers with a null pixmap.
    switch (iconType) {
    case 1:
        return done;
    case 2:
        return drag;
    case 3:
        return failed;
    case 4:
        return network;
    default:
        return QString();
    }
}

QPixmap OverlayImages::image(const QString& name, qreal devicePixelRatio)
{
    void (*draw)(QPainter&) = nullptr;
    if (name == done)
        draw = drawDone;
    else if (name == drag)
        draw = drawDrag;
    else if (name == failed)
        draw = drawFailed;
    else if (name == network)
        draw = drawNetwork;
    if (!draw)
        return QPixmap();

    // A ratio of zero or less counts as 1.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // The pixel side is rounded up: a ratio of 1.5 gives 48 pixels and a ratio of 1.1 gives
    // ceil(35.2) = 36. Setting the device pixel ratio keeps painter coordinates in points.
    const int pixels = int(std::ceil(kSide * ratio));
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(ratio);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return pixmap;
}

} // namespace scrivlet
