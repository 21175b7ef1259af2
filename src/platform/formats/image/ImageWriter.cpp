// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/ImageWriter.h"

#include "platform/formats/image/JpegWriter.h"
#include "platform/formats/image/PngWriter.h"

#include <QColorSpace>

#include <cmath>

namespace scrivlet {

namespace {

// Inches in one metre, about 39.37, so dots per inch times this gives dots per metre.
constexpr double kInchesPerMeter = 1 / 0.0254;

// Fills *error only when the caller passed one, and returns nullopt so callers can return its
// result directly.
std::optional<QByteArray> fail(Error* error, const QString& reason)
{
    if (error)
        *error = Error{ImageWriter::errorDomain, 1,
                       QStringLiteral("The picture could not be written."), reason};
    return std::nullopt;
}

std::optional<QByteArray> encodeJpeg(const QImage& pixels, int dpmX, int dpmY, Error* error)
{
    QString why;
    auto jpeg = JpegWriter::encode(pixels, dpmX, dpmY, ImageWriter::kJpegQuality,
                                   QColorSpace(QColorSpace::SRgb).iccProfile(), &why);
    if (!jpeg)
        return fail(error, why);
    return jpeg;
}

} // namespace

// Example: 200 pixels over 100 points gives 72 × 39.37 × 2 ≈ 5669 per metre, which JpegWriter
// rounds back to 144 dpi.
int ImageWriter::dotsPerMeter(int pixels, double points)
{
    return int(std::lround(72 * kInchesPerMeter * pixels / points));
}

std::optional<QByteArray> ImageWriter::encode(const QImage& pixels, Size pointSize,
                                              ImageFileType type, Error* error)
{
    if (pixels.isNull())
        return fail(error, QStringLiteral("The picture is empty."));
    // Written as negated comparisons so NaN fails too. Checked before dotsPerMeter, which would
    // otherwise divide by zero or infinity.
    if (!(pointSize.width > 0) || !(pointSize.height > 0) || !std::isfinite(pointSize.width) ||
        !std::isfinite(pointSize.height))
        return fail(error, QStringLiteral("The picture has no size in points."));
    const int dpmX = dotsPerMeter(pixels.width(), pointSize.width);
    const int dpmY = dotsPerMeter(pixels.height(), pointSize.height);
    // Every type other than Jpeg is written as PNG.
    if (type == ImageFileType::Jpeg)
        return encodeJpeg(pixels, dpmX, dpmY, error);
    QString why;
    auto png = PngWriter::encode(pixels, dpmX, dpmY, &why, kPngLevel);
    if (!png)
        return fail(error, why);
    return png;
}

} // namespace scrivlet
