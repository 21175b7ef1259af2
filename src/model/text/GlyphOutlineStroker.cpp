// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/text/GlyphOutlineStroker.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace scrivlet {

namespace {

// Offsets within a pixel a stamp is made for, on each axis.
constexpr int kPhases = 4;
// Larger stamps, in pixels, are not kept: a glyph that large is stroked where it is.
constexpr double kLargestStampArea = 128.0 * 128.0;

// Integer division rounded down, so the remainder used for the phase is never negative: -5 / 4
// gives -2, leaving phase 3.
qint64 floorDivide(qint64 a, qint64 b)
{
    return a / b - (a % b != 0 && a < 0 ? 1 : 0);
}

} // namespace

void GlyphOutlineStroker::stroke(QPainter& painter, const QPen& pen,
                                 const TextLayout::GlyphOutlines& glyphs)
{
    const QTransform device = painter.transform();
    // Only the scale is applied inside a stamp; the translation comes from where the stamp is
    // placed, which is why the painter may only scale and move.
    const QTransform scaling = QTransform::fromScale(device.m11(), device.m22());
    // How far, in glyph units, the stroke reaches past the glyph's bounds: half the pen width plus
    // one.
    const double reach = pen.widthF() / 2 + 1;
    // Stamps live for this call only, one per shape and phase pair.
    QHash<quint64, QImage> stamps;
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const TextLayout::GlyphOutlines::Placed& glyph : glyphs.placed) {
        const QPainterPath& shape = glyphs.shapes[glyph.shape];
        const QRectF reached = shape.boundingRect().adjusted(-reach, -reach, reach, reach);
        const QRectF onDevice = scaling.mapRect(reached);
        // Large glyphs are stroked through the painter's own transform at their position, without
        // a stamp.
        if (onDevice.width() * onDevice.height() > kLargestStampArea) {
            painter.save();
            painter.translate(glyph.position);
            painter.drawPath(shape);
            painter.restore();
            continue;
        }
        // In whole steps of a phase, then split into a whole pixel and the phase within it.
        const QPointF at = device.map(glyph.position) * kPhases;
        // E.g. a glyph at x 10.3 pixels is 41.2 quarter steps and rounds to 41: pixel 10, phase 1,
        // so its stamp lands at 10.25.
        const qint64 stepsX = std::llround(at.x());
        const qint64 stepsY = std::llround(at.y());
        const QPoint whole(int(floorDivide(stepsX, kPhases)), int(floorDivide(stepsY, kPhases)));
        const int phaseX = int(stepsX - qint64(whole.x()) * kPhases);
        const int phaseY = int(stepsY - qint64(whole.y()) * kPhases);
        // Phases run 0 to 3, so each shape and phase pair gets its own key.
        const quint64 key =
            quint64(glyph.shape) * kPhases * kPhases + quint64(phaseX) * kPhases + quint64(phaseY);
        auto stamp = stamps.find(key);
        if (stamp == stamps.end()) {
            const QPointF phase(double(phaseX) / kPhases, double(phaseY) / kPhases);
            // The device bounds shifted by the phase and widened to whole pixels; the top-left is
            // kept as the image offset, relative to the glyph's pixel.
            const QRect area = onDevice.translated(phase).toAlignedRect();
            QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHints(painter.renderHints());
            p.translate(phase - QPointF(area.topLeft()));
            p.setTransform(scaling, true);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(shape);
            p.end();
            image.setOffset(area.topLeft());
            stamp = stamps.insert(key, image);
        }
        painter.save();
        // In device pixels, the stamp goes at the glyph's whole pixel plus the offset it was drawn
        // with.
        painter.resetTransform();
        painter.drawImage(whole + stamp->offset(), *stamp);
        painter.restore();
    }
    painter.restore();
}

} // namespace scrivlet
