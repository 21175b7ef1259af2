// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/GraphicsContext.h"

#include "platform/drawing/graphics/QtStyle.h"
#include "platform/drawing/graphics/ShadowLayer.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace scrivlet {

namespace {

double finiteOr(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}

// Ties go up, and a hair below a half still counts as a half, so a value that should be exactly
// x.5 but came out of the transform a little short snaps the same way as the exact one.
double nearestBoundary(double v)
{
    return std::floor(v + 0.5 + 1e-9);
}

// Draws `image` over `target` in the painter's user space. When the image lands on the device
// pixel for pixel, it is put on the nearest whole pixels by our own rule: Qt rounds such a
// position one way for positive device coordinates and the other way for negative ones, so the
// same drawing made into a raster whose top-left lies elsewhere (a mark's own raster, a layer)
// would come out a pixel apart from one made straight on the canvas or the export.
void drawImageOnPixelGrid(QPainter& p, const QRectF& target, const QImage& image)
{
    const QPaintDevice* device = p.device();
    const double ratio = device && device->devicePixelRatio() > 0 ? device->devicePixelRatio() : 1;
    const QTransform t = p.worldTransform() * QTransform::fromScale(ratio, ratio);
    if (t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0) {
        const QRectF onDevice = t.mapRect(target);
        constexpr double tolerance = 1e-6;
        if (std::abs(onDevice.width() - image.width()) < tolerance &&
            std::abs(onDevice.height() - image.height()) < tolerance) {
            p.save();
            p.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
            p.drawImage(QPointF(nearestBoundary(onDevice.left()), nearestBoundary(onDevice.top())),
                        image);
            p.restore();
            return;
        }
    }
    p.drawImage(target, image, QRectF(image.rect()));
}

} // namespace

GraphicsContext::GraphicsContext(QPainter& painter, double pointHeight, double pixelScale)
    : m_painter(painter)
{
    if (const QPaintDevice* device = painter.device())
        m_deviceRatio = device->devicePixelRatio();
    if (!(m_deviceRatio > 0) || !std::isfinite(m_deviceRatio))
        m_deviceRatio = 1;
    if (!(pixelScale > 0) || !std::isfinite(pixelScale))
        pixelScale = m_deviceRatio;

    m_painter.save();
    // Qt already scales logical coordinates by the device's own ratio (a widget on a 2x screen,
    // an image given a ratio); an export into a plain image needs the rest of the scale here.
    const double extra = pixelScale / m_deviceRatio;
    QTransform base;
    base.scale(extra, extra);
    base.translate(0, finiteOr(pointHeight, 0));
    base.scale(1, -1);
    m_painter.setWorldTransform(base, true);
    m_painter.setRenderHint(QPainter::Antialiasing, true);
}

GraphicsContext::~GraphicsContext()
{
    while (!m_stack.empty())
        restore();
    m_painter.restore();
}

void GraphicsContext::save()
{
    m_painter.save();
    m_stack.push_back(m_state);
}

void GraphicsContext::restore()
{
    if (m_stack.empty())
        return;
    m_painter.restore();
    m_state = m_stack.back();
    m_stack.pop_back();
}

void GraphicsContext::translate(double dx, double dy)
{
    m_painter.translate(dx, dy);
}

void GraphicsContext::scale(double sx, double sy)
{
    m_painter.scale(sx, sy);
}

void GraphicsContext::rotate(double degrees)
{
    m_painter.rotate(degrees);
}

void GraphicsContext::concat(const AffineTransform& t)
{
    m_painter.setWorldTransform(t.toQt(), true);
}

QTransform GraphicsContext::deviceQTransform() const
{
    // The world transform never holds the device's own ratio, whatever the Qt version puts into
    // deviceTransform(), so the ratio read at construction is applied here.
    return m_painter.worldTransform() * QTransform::fromScale(m_deviceRatio, m_deviceRatio);
}

double GraphicsContext::scaleFactor() const
{
    // The length of the mapped x unit rather than the bare matrix entry, so a rotated or
    // mirrored user space still reports its real, positive scale and never zero.
    const QTransform t = deviceQTransform();
    return std::hypot(t.m11(), t.m12());
}

void GraphicsContext::setShadow(const Shadow& shadow)
{
    m_state.shadow = shadow;
}

void GraphicsContext::clearShadow()
{
    m_state.shadow.reset();
}

void GraphicsContext::keepNextDrawingIn(KeptRaster* keep)
{
    m_state.kept = keep;
}

void GraphicsContext::setLineWidth(double width)
{
    m_state.lineWidth = (std::isfinite(width) && width > 0) ? width : 0;
}

void GraphicsContext::setLineCap(LineCap cap)
{
    m_state.lineCap = cap;
}

void GraphicsContext::setLineJoin(LineJoin join)
{
    m_state.lineJoin = join;
}

void GraphicsContext::setMiterLimit(double limit)
{
    m_state.miterLimit = (std::isfinite(limit) && limit > 0) ? limit : 0;
}

void GraphicsContext::setAntialiasing(bool on)
{
    m_painter.setRenderHint(QPainter::Antialiasing, on);
}

QPen GraphicsContext::pen(const Color& color) const
{
    // Width 0 is Qt's cosmetic pen: one device pixel at any transform, which is the hairline.
    QPen p(color.toQt(), m_state.lineWidth);
    p.setCapStyle(qtstyle::cap(m_state.lineCap));
    p.setJoinStyle(qtstyle::join(m_state.lineJoin));
    p.setMiterLimit(qtstyle::miterLimit(m_state.miterLimit));
    return p;
}

double GraphicsContext::strokeOutset() const
{
    double reach = 1;
    if (m_state.lineJoin == LineJoin::Miter)
        reach = std::max(reach, m_state.miterLimit);
    if (m_state.lineCap == LineCap::Square)
        reach = std::max(reach, std::sqrt(2.0));
    return m_state.lineWidth / 2 * reach;
}

void GraphicsContext::fillPath(const QPainterPath& path, const Color& color, FillRule rule)
{
    QPainterPath filled = path;
    filled.setFillRule(qtstyle::fillRule(rule));
    const QColor c = color.toQt();
    drawShadowed(filled.controlPointRect(), [&](QPainter& p) { p.fillPath(filled, c); });
}

void GraphicsContext::strokePath(const QPainterPath& path, const Color& color)
{
    const QPen linePen = pen(color);
    const double o = strokeOutset();
    drawShadowed(path.controlPointRect().adjusted(-o, -o, o, o),
                 [&](QPainter& p) { p.strokePath(path, linePen); });
}

void GraphicsContext::fillRect(const Rect& r, const Color& color)
{
    QPainterPath path;
    path.addRect(r.toQt());
    fillPath(path, color);
}

void GraphicsContext::fillEllipse(const Rect& r, const Color& color)
{
    QPainterPath path;
    path.addEllipse(r.toQt());
    fillPath(path, color);
}

void GraphicsContext::strokeEllipse(const Rect& r, const Color& color)
{
    QPainterPath path;
    path.addEllipse(r.toQt());
    strokePath(path, color);
}

void GraphicsContext::drawImage(const QImage& image, const Rect& dest, double opacity)
{
    const QRectF d = dest.toQt();
    if (image.isNull() || d.isEmpty() || !(opacity > 0))
        return;
    opacity = std::min(opacity, 1.0);
    // In the y-up user space a plain drawImage would show the picture upside down; flipping
    // about the destination's top edge puts the first row of the image at the top on screen.
    const auto draw = [&](QPainter& p) {
        p.save();
        p.translate(d.left(), d.bottom());
        p.scale(1, -1);
        p.setOpacity(p.opacity() * opacity);
        drawImageOnPixelGrid(p, QRectF(0, 0, d.width(), d.height()), image);
        p.restore();
    };
    drawShadowed(d, draw);
}

void GraphicsContext::clipToPath(const QPainterPath& path, FillRule rule)
{
    QPainterPath clip = path;
    clip.setFillRule(qtstyle::fillRule(rule));
    m_painter.setClipPath(clip, Qt::IntersectClip);
}

void GraphicsContext::clipToRect(const Rect& r)
{
    m_painter.setClipRect(r.toQt(), Qt::IntersectClip);
}

void GraphicsContext::strokeInside(const QPainterPath& path, const Color& color, const Rect& r)
{
    save();
    clipToPath(path);
    if (r.width() > 0 && r.height() > 0)
        clipToRect(r);
    m_state.lineWidth *= 2;
    strokePath(path, color);
    restore();
}

Rect GraphicsContext::alignToPixels(const Rect& r) const
{
    const QTransform toDevice = deviceQTransform();
    bool invertible = false;
    const QTransform fromDevice = toDevice.inverted(&invertible);
    if (!invertible)
        return r;
    const QRectF device = toDevice.mapRect(r.toQt());
    const QRectF snapped(
        QPointF(nearestBoundary(device.left()), nearestBoundary(device.top())),
        QPointF(nearestBoundary(device.right()), nearestBoundary(device.bottom())));
    return Rect::fromQt(fromDevice.mapRect(snapped));
}

QRect GraphicsContext::deviceRectFor(const Rect& r) const
{
    const QRectF device = deviceQTransform().mapRect(r.toQt());
    // Far outside any device; also turns NaN away before the conversion.
    constexpr double far = 1e9;
    if (!(std::abs(device.left()) < far && std::abs(device.right()) < far &&
          std::abs(device.top()) < far && std::abs(device.bottom()) < far))
        return {};
    return device.toAlignedRect().adjusted(-1, -1, 1, 1) & deviceRect();
}

QRect GraphicsContext::deviceRect() const
{
    const QPaintDevice* device = m_painter.device();
    if (!device)
        return {};
    // Images and pixmaps report their size in pixels; widgets and the rest in logical units.
    const int type = device->devType();
    const double toPixels =
        (type == QInternal::Image || type == QInternal::Pixmap) ? 1 : m_deviceRatio;
    return {0, 0, int(std::ceil(device->width() * toPixels)),
            int(std::ceil(device->height() * toPixels))};
}

bool GraphicsContext::isShadowed() const
{
    return m_state.shadow && m_state.shadow->color.alpha > 0;
}

QPoint GraphicsContext::shadowShift(const Shadow& shadow)
{
    // Whole device pixels keep a hard shadow as crisp as the shape; y flips to the device's.
    return {int(std::lround(std::clamp(finiteOr(shadow.offset.x, 0), -1e6, 1e6))),
            -int(std::lround(std::clamp(finiteOr(shadow.offset.y, 0), -1e6, 1e6)))};
}

} // namespace scrivlet
