// SPDX-License-Identifier: GPL-3.0-or-later
// The graphics context's offscreen layers: shadows drawn through a layer, and drawings kept as
// inked pieces (KeptRaster) for the next frame or export.
#include "platform/drawing/graphics/GraphicsContext.h"

#include "platform/drawing/graphics/RoundStroke.h"
#include "platform/drawing/graphics/ScratchLayer.h"
#include "platform/drawing/graphics/ShadowLayer.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace scrivlet {

namespace {

thread_local ScratchLayer keptLayer;

} // namespace

void GraphicsContext::strokeRoundPath(const QPainterPath& path, const Color& color,
                                      KeptRaster* keep)
{
    save();
    m_state.shadow.reset();
    setLineCap(LineCap::Round);
    setLineJoin(LineJoin::Round);
    drawRoundStrokeLayer(path, color, keep);
    restore();
}

void GraphicsContext::drawRoundStrokeLayer(const QPainterPath& path, const Color& color,
                                           KeptRaster* keep)
{
    // Drawn live (and so, to a probe, not kept).
    if (!m_painter.testRenderHint(QPainter::Antialiasing) || m_state.lineWidth <= 0 ||
        m_painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        strokePath(path, color);
        return;
    }
    QPoint at;
    KeptRaster::Key key = keyFor(path.controlPointRect(), &at);
    key.lineWidth = m_state.lineWidth;
    key.color = color.toQt().rgba();
    if (m_probe) {
        ++m_probe->drawings;
        if (!keep || !keep->matches(key))
            m_probe->allKept = false;
        return;
    }
    if (keep && keep->matches(key)) {
        drawPieces(keep->pieces(), keep->madeAt(), at);
        return;
    }
    if (keep && !keep->isWanted(key))
        keep = nullptr;
    // Drawn into a layer of its own on the device's pixel grid, from its distance to the path
    // where it can be: filling a long stroke's self-overlapping outline, Qt's way, was the
    // dearest thing a frame drew. Kept, the whole stroke is made; otherwise only what the
    // device and the clip show.
    const QTransform toDevice = deviceQTransform();
    const double o = strokeOutset();
    QRect area = toDevice.mapRect(path.controlPointRect().adjusted(-o, -o, o, o))
                     .toAlignedRect()
                     .adjusted(-1, -1, 1, 1);
    if (!keep) {
        QRect visible = deviceRect();
        if (m_painter.hasClipping())
            visible &= toDevice.mapRect(m_painter.clipBoundingRect()).toAlignedRect();
        area &= visible.adjusted(-1, -1, 1, 1);
    }
    if (area.isEmpty())
        return;
    if (qsizetype(area.width()) * area.height() > KeptRaster::maxPixels) {
        strokePath(path, color);
        return;
    }
    QImage layer = keptLayer.lend(area.size(), &m_painter);
    const QTransform toLayer = toDevice * QTransform::fromTranslate(-area.x(), -area.y());
    std::vector<QRect> parts;
    const bool drawn = drawRoundStroke(layer, path, toLayer, m_state.lineWidth,
                                       color.toQt().rgba64().premultiplied().toArgb32(), &parts);
    if (!drawn && !keep) {
        keptLayer.takeBack(layer, {});
        strokePath(path, color);
        return;
    }
    if (!drawn) {
        {
            QPainter layerPainter(&layer);
            layerPainter.setRenderHints(m_painter.renderHints());
            layerPainter.setTransform(toLayer);
            layerPainter.strokePath(path, pen(color));
        }
        parts = inkedParts(layer);
    }
    if (keep) {
        std::vector<KeptRaster::Piece> pieces;
        pieces.reserve(parts.size());
        for (const QRect& part : parts)
            pieces.push_back({layer.copy(part), area.topLeft() + part.topLeft()});
        keptLayer.takeBack(layer, parts);
        drawPieces(pieces, at, at);
        keep->keep(key, at, std::move(pieces));
        return;
    }
    m_painter.save();
    m_painter.setWorldTransform(QTransform::fromScale(1 / m_deviceRatio, 1 / m_deviceRatio));
    for (const QRect& part : parts)
        m_painter.drawImage(QPointF(part.topLeft() + area.topLeft()), layer, QRectF(part));
    m_painter.restore();
    keptLayer.takeBack(layer, parts);
}

KeptRaster::Key GraphicsContext::keyFor(const QRectF& userBounds, QPoint* at) const
{
    const QTransform t = deviceQTransform();
    const double wholeX = std::floor(t.dx());
    const double wholeY = std::floor(t.dy());
    KeptRaster::Key key;
    key.linear = QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
    key.fraction = QPointF(t.dx() - wholeX, t.dy() - wholeY);
    key.userBounds = userBounds;
    const bool sane = std::abs(wholeX) < 1e9 && std::abs(wholeY) < 1e9;
    *at = sane ? QPoint(int(wholeX), int(wholeY)) : QPoint();
    if (!sane)
        key.fraction = QPointF(t.dx(), t.dy());
    return key;
}

void GraphicsContext::drawPieces(const std::vector<KeptRaster::Piece>& pieces, QPoint madeAt,
                                 QPoint at)
{
    const QPoint move = at - madeAt;
    m_painter.save();
    m_painter.setWorldTransform(QTransform::fromScale(1 / m_deviceRatio, 1 / m_deviceRatio));
    for (const KeptRaster::Piece& piece : pieces)
        m_painter.drawImage(QPointF(piece.origin + move), piece.image);
    m_painter.restore();
}

void GraphicsContext::drawShadowed(const QRectF& userBounds, const DrawFn& draw)
{
    // Kept pieces hold only the inked parts, which is all source-over needs.
    KeptRaster* keep = std::exchange(m_state.kept, nullptr);
    if (m_probe) {
        probe(keep, userBounds);
        return;
    }
    if (m_painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        keep = nullptr;
    if (isShadowed()) {
        if (drawShadowLayer(userBounds, draw, *m_state.shadow, keep))
            return;
    } else if (keep && drawKeptPlain(userBounds, draw, *keep)) {
        return;
    }
    draw(m_painter);
}

KeptRaster::Key GraphicsContext::keptKeyFor(const QRectF& userBounds, QPoint* at) const
{
    KeptRaster::Key key = keyFor(userBounds, at);
    if (isShadowed()) {
        const Shadow& shadow = *m_state.shadow;
        key.color = qPremultiply(shadow.color.toQt().rgba());
        key.blur = shadow.blurRadius;
        key.shift = shadowShift(shadow);
    }
    return key;
}

bool GraphicsContext::drawKept(const KeptRaster& keep, const Rect& userBounds)
{
    if (m_painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    QPoint at;
    if (!keep.matches(keptKeyFor(userBounds.toQt(), &at)))
        return false;
    if (m_probe) {
        ++m_probe->drawings;
        return true;
    }
    drawPieces(keep.pieces(), keep.madeAt(), at);
    return true;
}

void GraphicsContext::probe(const KeptRaster* keep, const QRectF& userBounds)
{
    ++m_probe->drawings;
    QPoint at;
    if (!keep || m_painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !keep->matches(keptKeyFor(userBounds, &at)))
        m_probe->allKept = false;
}

bool GraphicsContext::drawKeptPlain(const QRectF& userBounds, const DrawFn& draw, KeptRaster& keep)
{
    QPoint at;
    const KeptRaster::Key key = keptKeyFor(userBounds, &at);
    if (keep.matches(key)) {
        drawPieces(keep.pieces(), keep.madeAt(), at);
        return true;
    }
    if (!keep.isWanted(key))
        return false;
    const QTransform toDevice = deviceQTransform();
    const QRect drawing = toDevice.mapRect(userBounds).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (drawing.isEmpty() || qsizetype(drawing.width()) * drawing.height() > KeptRaster::maxPixels)
        return false;
    QImage layer = keptLayer.lend(drawing.size(), &m_painter);
    {
        QPainter p(&layer);
        p.setRenderHints(m_painter.renderHints());
        p.setTransform(toDevice * QTransform::fromTranslate(-drawing.x(), -drawing.y()));
        draw(p);
    }
    std::vector<KeptRaster::Piece> pieces = inkedPieces(layer, drawing.topLeft());
    keptLayer.takeBack(layer, {layer.rect()});
    drawPieces(pieces, at, at);
    keep.keep(key, at, std::move(pieces));
    return true;
}

bool GraphicsContext::drawShadowLayer(const QRectF& userBounds, const DrawFn& draw,
                                      const Shadow& shadow, KeptRaster* keep)
{
    const bool over = m_painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    const QTransform toDevice = deviceQTransform();
    // One pixel of slack on each side for antialiased edges and hairlines.
    const QRect drawing = toDevice.mapRect(userBounds).toAlignedRect().adjusted(-1, -1, 1, 1);
    const int margin = shadowBlurMargin(shadow.blurRadius);
    const QPoint shift = shadowShift(shadow);
    const int dx = shift.x();
    const int dy = shift.y();
    const QRect grown = drawing.adjusted(-margin, -margin, margin, margin);

    QPoint at;
    KeptRaster::Key key;
    if (keep) {
        key = keptKeyFor(userBounds, &at);
        if (keep->matches(key)) {
            drawPieces(keep->pieces(), keep->madeAt(), at);
            return true;
        }
        if (!keep->isWanted(key))
            keep = nullptr;
        // The drawing is kept in the pieces its shadow inks, which reach `margin` around it.
        if (qsizetype(grown.width()) * grown.height() > KeptRaster::maxPixels ||
            std::max(std::abs(dx), std::abs(dy)) >= margin)
            keep = nullptr;
    }

    // Only the part of the shadow that can land inside the device and the clip is worth
    // rendering; this also bounds the layer by the device whatever the drawing's size. A shadow
    // made to be kept is made whole, for the frames that show other parts of it.
    QRect visible = deviceRect();
    if (m_painter.hasClipping())
        visible &= toDevice.mapRect(m_painter.clipBoundingRect()).toAlignedRect();
    if (keep)
        visible = grown.translated(dx, dy);
    const QRect shown = grown & visible.translated(-dx, -dy);
    if (shown.isEmpty())
        return false;
    // The blur reads up to `margin` pixels around what is shown.
    const QRect layerRect = shown.adjusted(-margin, -margin, margin, margin) & grown;

    QImage layer = keptLayer.lend(layerRect.size(), &m_painter);
    if (layer.isNull())
        return false;
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(m_painter.renderHints());
        layerPainter.setTransform(toDevice *
                                  QTransform::fromTranslate(-layerRect.x(), -layerRect.y()));
        draw(layerPainter);
    }
    // The drawing is rasterised once: its inked parts are set aside before the layer becomes the
    // shadow, and put over the shadow afterwards, instead of drawing the shape again onto the
    // device. Only where nothing can make the two differ: source-over, no clip, and every part of
    // the drawing the device shows inside the layer.
    const bool drawnOnce =
        !keep && over && !m_painter.hasClipping() && layerRect.contains(drawing & deviceRect());
    std::vector<KeptRaster::Piece> shape;
    if (drawnOnce)
        shape = inkedPieces(layer, layerRect.topLeft());
    const std::vector<QRect> inked = renderShadowLayer(layer, shadow.blurRadius, shadow.color);

    if (keep) {
        // The drawing over its shadow, in the layer where the shadow lies before it is moved by
        // its offset, so the pieces the shadow inks hold both.
        {
            QPainter p(&layer);
            p.setRenderHints(m_painter.renderHints());
            p.setTransform(toDevice *
                           QTransform::fromTranslate(-layerRect.x() - dx, -layerRect.y() - dy));
            draw(p);
        }
        std::vector<KeptRaster::Piece> pieces;
        pieces.reserve(inked.size());
        for (const QRect& part : inked)
            pieces.push_back({layer.copy(part), part.topLeft() + layerRect.topLeft() + shift});
        keptLayer.takeBack(layer, inked);
        drawPieces(pieces, at, at);
        keep->keep(key, at, std::move(pieces));
        return true;
    }

    // Composite in device pixels through the painter's clip, which stays where it was set.
    // Clear pixels change nothing when drawn over, so only the inked parts are drawn; another
    // composition mode could act on them, so there the whole layer is.
    const QRect shownInLayer = shown.translated(-layerRect.topLeft());
    m_painter.save();
    m_painter.setWorldTransform(QTransform::fromScale(1 / m_deviceRatio, 1 / m_deviceRatio));
    const auto composite = [&](const QRect& part) {
        const QPoint at = part.topLeft() + layerRect.topLeft() + QPoint(dx, dy);
        m_painter.drawImage(QPointF(at), layer, QRectF(part));
    };
    if (over) {
        for (const QRect& part : inked)
            if (const QRect visiblePart = part & shownInLayer; !visiblePart.isEmpty())
                composite(visiblePart);
    } else {
        composite(shownInLayer);
    }
    m_painter.restore();
    keptLayer.takeBack(layer, inked);
    if (!drawnOnce)
        return false;
    drawPieces(shape, QPoint(), QPoint());
    return true;
}

} // namespace scrivlet
