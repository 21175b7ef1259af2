// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace scrivlet {

namespace {

struct Output {
    QByteArray bytes;
    QString error;
};

void writeBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    out->bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void flushNothing(png_structp) {}

void onError(png_structp png, png_const_charp message)
{
    auto* out = static_cast<Output*>(png_get_error_ptr(png));
    out->error = QString::fromUtf8(message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

bool isOpaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return true;
    const int width = image.width();
    const int height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb all = 0xff000000u;
        for (int x = 0; x < width; ++x)
            all &= line[x];
        if ((all & 0xff000000u) != 0xff000000u)
            return false;
    }
    return true;
}

// One row as PNG samples: RGB, or RGBA with the alpha divided out again.
void packRow(const QRgb* in, int width, bool opaque, bool premultiplied, png_byte* out)
{
    if (opaque) {
        for (int x = 0; x < width; ++x) {
            const QRgb p = in[x];
            out[0] = png_byte(qRed(p));
            out[1] = png_byte(qGreen(p));
            out[2] = png_byte(qBlue(p));
            out += 3;
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        const QRgb p = premultiplied ? qUnpremultiply(in[x]) : in[x];
        out[0] = png_byte(qRed(p));
        out[1] = png_byte(qGreen(p));
        out[2] = png_byte(qBlue(p));
        out[3] = png_byte(qAlpha(p));
        out += 4;
    }
}

// Kept apart with nothing but plain locals: the library leaves it by a long jump on errors.
bool writeAll(png_structp png, png_infop info, const QImage& image, bool opaque, bool premultiplied,
              int dpmX, int dpmY, int level, png_byte* row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int width = image.width();
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(image.height()), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (dpmX > 0 || dpmY > 0)
        png_set_pHYs(png, info, png_uint_32(dpmX), png_uint_32(dpmY), PNG_RESOLUTION_METER);
    // Sub predicts each pixel from its left neighbour: flat runs become zeros, which is most of
    // what a screen holds, at a fraction of the cost of choosing a filter per row.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, level);
    png_set_compression_strategy(png, Z_FILTERED);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y) {
        packRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)), width, opaque, premultiplied,
                row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

std::optional<QByteArray> PngWriter::encode(const QImage& source, int dotsPerMeterX,
                                            int dotsPerMeterY, QString* error, int zlibLevel)
{
    const auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (source.isNull())
        return fail(QStringLiteral("there is no picture to encode"));
    QImage image = source;
    const QImage::Format f = image.format();
    if (f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied &&
        f != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return fail(QStringLiteral("the picture could not be converted for encoding"));
    const bool opaque = isOpaque(image);
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;

    Output out;
    // Screen pictures shrink a lot; a first guess saves most of the regrowing.
    out.bytes.reserve(qsizetype(image.sizeInBytes() / 16));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, onError, onWarning);
    if (!png)
        return fail(QStringLiteral("the PNG encoder could not start"));
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return fail(QStringLiteral("the PNG encoder could not start"));
    }
    png_set_write_fn(png, &out, writeBytes, flushNothing);
    std::vector<png_byte> row(size_t(image.width()) * 4);
    const bool ok = writeAll(png, info, image, opaque, premultiplied, dotsPerMeterX, dotsPerMeterY,
                             std::clamp(zlibLevel, 0, 9), row.data());
    png_destroy_write_struct(&png, &info);
    if (!ok)
        return fail(QStringLiteral("the picture could not be encoded as PNG (%1)").arg(out.error));
    return std::move(out.bytes);
}

} // namespace scrivlet
