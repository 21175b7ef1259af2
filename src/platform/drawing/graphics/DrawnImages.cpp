// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/DrawnImages.h"

#include <utility>

namespace scrivlet {

DrawnImages::DrawnImages(std::map<QString, Picture> pictures) : m_pictures(std::move(pictures)) {}

bool DrawnImages::contains(const QString& name) const
{
    return m_pictures.contains(name);
}

QSize DrawnImages::pointSize(const QString& name) const
{
    const auto it = m_pictures.find(name);
    // For an unknown name this returns QSize(), which is invalid (-1 by -1) rather than 0 by 0.
    return it == m_pictures.end() ? QSize() : it->second.size;
}

QImage DrawnImages::image(const QString& name, double devicePixelRatio) const
{
    const auto it = m_pictures.find(name);
    if (it == m_pictures.end())
        return {};
    // A zero, negative or NaN ratio counts as 1. For example, 16 by 16 points at ratio 2 makes a
    // 32 by 32 pixel image, and the ratio set on the image lets the draw function paint in points.
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QSize pixels = (QSizeF(it->second.size) * ratio).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage's pixels are uninitialised, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    it->second.draw(painter);
    return image;
}

QImage DrawnImages::templateImage(const QImage& image, const QColor& color)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    // SourceIn keeps the image's alpha and takes colour from the fill, and it fills the image's
    // size in points because the painter works in logical units.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), color);
    return out;
}

} // namespace scrivlet
