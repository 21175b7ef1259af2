// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/Picture.h"

namespace scrivlet {

Picture::Picture(QImage pixels, Size pointSize)
    : m_pixels(std::move(pixels)), m_pointSize(pointSize)
{
    // The point size is the one size that matters; Qt's own ratio would only confuse QPainter
    // when the pixels are drawn.
    m_pixels.setDevicePixelRatio(1);
}

Picture Picture::fromPixels(QImage pixels, double pixelsPerPoint)
{
    const Size size(pixels.width() / pixelsPerPoint, pixels.height() / pixelsPerPoint);
    return Picture(std::move(pixels), size);
}

Picture Picture::withPointSize(Size size) const
{
    Picture resized(m_pixels, size);
    resized.m_png = m_png;
    return resized;
}

Picture Picture::withEncodedPng(QByteArray png) const
{
    Picture read = *this;
    read.m_png = std::move(png);
    return read;
}

double Picture::pixelsPerPointX() const
{
    return m_pointSize.width > 0 ? m_pixels.width() / m_pointSize.width : 0;
}

double Picture::pixelsPerPointY() const
{
    return m_pointSize.height > 0 ? m_pixels.height() / m_pointSize.height : 0;
}

bool Picture::operator==(const Picture& other) const
{
    return m_pointSize == other.m_pointSize && m_pixels == other.m_pixels;
}

} // namespace scrivlet
