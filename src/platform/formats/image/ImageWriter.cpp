// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/ImageWriter.h"

#include "platform/formats/image/PngWriter.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double kInchesPerMeter = 1 / 0.0254;

std::optional<QByteArray> fail(Error* error, const QString& reason)
{
    if (error)
        *error = Error{ImageWriter::errorDomain, 1,
                       QStringLiteral("The picture could not be written."), reason};
    return std::nullopt;
}

bool hasTransparency(const QImage& pixels)
{
    if (!pixels.hasAlphaChannel())
        return false;
    if (pixels.format() != QImage::Format_ARGB32 &&
        pixels.format() != QImage::Format_ARGB32_Premultiplied)
        return true;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        QRgb all = 0xff000000u;
        for (int x = 0; x < pixels.width(); ++x)
            all &= line[x];
        if ((all & 0xff000000u) != 0xff000000u)
            return true;
    }
    return false;
}

// The picture laid over white, without alpha. An opaque picture of four bytes a pixel is already
// that: it is only looked at as having no alpha, without copying it.
QImage flattenedOntoWhite(const QImage& pixels)
{
    const QImage::Format format = pixels.format();
    const bool xrgb = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                      format == QImage::Format_ARGB32_Premultiplied;
    if (xrgb && !hasTransparency(pixels)) {
        // Written only through this view, which JPEG encoding never does.
        return QImage(const_cast<uchar*>(pixels.constBits()), pixels.width(), pixels.height(),
                      pixels.bytesPerLine(), QImage::Format_RGB32);
    }
    QImage opaque(pixels.size(), QImage::Format_RGB32);
    if (opaque.isNull())
        return opaque;
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, pixels);
    return opaque;
}

std::optional<QByteArray> encodeJpeg(const QImage& pixels, int dpmX, int dpmY, Error* error)
{
    // A bitmap (or a view) of our own, so setting its header fields touches nothing of the
    // caller's.
    QImage image = flattenedOntoWhite(pixels);
    if (image.isNull())
        return fail(error, QStringLiteral("There is not enough memory to write the picture."));
    image.setDotsPerMeterX(dpmX);
    image.setDotsPerMeterY(dpmY);
    image.setColorSpace(QColorSpace::SRgb);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(ImageWriter::kJpegQuality);
    if (!writer.write(image))
        return fail(error, writer.errorString());
    return bytes;
}

} // namespace

int ImageWriter::dotsPerMeter(int pixels, double points)
{
    return int(std::lround(72 * kInchesPerMeter * pixels / points));
}

std::optional<QByteArray> ImageWriter::encode(const QImage& pixels, Size pointSize,
                                              ImageFileType type, Error* error)
{
    if (pixels.isNull())
        return fail(error, QStringLiteral("The picture is empty."));
    if (!(pointSize.width > 0) || !(pointSize.height > 0) || !std::isfinite(pointSize.width) ||
        !std::isfinite(pointSize.height))
        return fail(error, QStringLiteral("The picture has no size in points."));
    const int dpmX = dotsPerMeter(pixels.width(), pointSize.width);
    const int dpmY = dotsPerMeter(pixels.height(), pointSize.height);
    if (type == ImageFileType::Jpeg)
        return encodeJpeg(pixels, dpmX, dpmY, error);
    QString why;
    auto png = PngWriter::encode(pixels, dpmX, dpmY, &why, kPngLevel);
    if (!png)
        return fail(error, why);
    return png;
}

} // namespace scrivlet
