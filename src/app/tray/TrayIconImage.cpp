// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/TrayIconImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace scrivlet {

namespace {

QPixmap draw(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // One unit is a sixteenth of the side, so at size 22 a unit is 1.375 pixels and the brackets'
    // corners sit at 3.4375 and 18.5625 pixels.
    const qreal unit = size / 16.0;
    // Four corner brackets and a centre dot, on a 16-unit grid.
    QPainterPath path;
    const qreal lo = 2.5 * unit, hi = 13.5 * unit, arm = 4 * unit;
    // Each tuple is a bracket's corner and the signs that turn both of its arms inward; the
    // top-left corner (lo, lo) sends its arms right and down.
    for (const auto& [x, y, dx, dy] : {std::tuple{lo, lo, 1, 1}, std::tuple{hi, lo, -1, 1},
                                       std::tuple{lo, hi, 1, -1}, std::tuple{hi, hi, -1, -1}}) {
        path.moveTo(x + dx * arm, y);
        path.lineTo(x, y);
        path.lineTo(x, y + dy * arm);
    }
    path.addEllipse(QPointF(8 * unit, 8 * unit), 1.5 * unit, 1.5 * unit);
    // The dark pen is twice the white one's width, so drawing it first leaves a dark edge 0.8 unit
    // wide on each side of every white stroke.
    painter.strokePath(
        path, QPen(QColor(0, 0, 0, 180), 3.2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.strokePath(path,
                       QPen(Qt::white, 1.6 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    return pixmap;
}

} // namespace

QIcon TrayIconImage::make()
{
    QIcon icon;
    // Each size is a separate pixmap, so the icon can hand the tray the one nearest the size it
    // asks for instead of scaling one image.
    for (const int size : {16, 22, 24, 32, 44, 48, 64})
        icon.addPixmap(draw(size));
    return icon;
}

} // namespace scrivlet
