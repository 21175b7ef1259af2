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

// The picture laid over white, without alpha.
QImage flattenedOntoWhite(const QImage& pixels)
{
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
    // A bitmap of our own, so setting its header fields copies no pixels of the caller's.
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
