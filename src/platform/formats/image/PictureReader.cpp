// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/PictureReader.h"

#include "platform/base/files/BoundedFileReader.h"
#include "platform/formats/image/DensityReader.h"
#include "platform/formats/image/PngDecoder.h"

#include <QBuffer>
#include <QImageReader>

namespace scrivlet {

namespace {

// Every early return goes through here, so a result whose error is not None always carries a null
// Picture.
PictureReadResult failure(PictureReadError error, const QString& message)
{
    return {Picture(), error, message};
}

bool isTooLarge(QSize size)
{
    // The sides are widened to qint64 before multiplying, so a header claiming 100000 × 100000
    // gives 10^10 rather than an overflowed int.
    return qint64(size.width()) * size.height() > Picture::kMaxPixels;
}

QString tooLargeMessage(QSize size)
{
    return QStringLiteral("a picture of %1 × %2 pixels is larger than the %3 million pixels "
                          "Scrivlet opens")
        .arg(size.width())
        .arg(size.height())
        .arg(Picture::kMaxPixels / 1000000);
}

} // namespace

PictureReadResult PictureReader::readFile(const QString& path)
{
    // The path is the person's to choose, so a link to a picture is a picture.
    Error error;
    const std::optional<QByteArray> bytes =
        BoundedFileReader::read(path, kMaxFileBytes, BoundedFileReader::Links::Follow, &error);
    if (!bytes)
        return failure(error.code == BoundedFileReader::TooLarge ? PictureReadError::TooLarge
                                                                 : PictureReadError::CannotOpen,
                       error.description);
    return readData(*bytes);
}

PictureReadResult PictureReader::readData(const QByteArray& bytes)
{
    // readData can be called with bytes that never went through BoundedFileReader, so the byte cap
    // is checked again here.
    if (bytes.size() > kMaxFileBytes)
        return failure(PictureReadError::TooLarge,
                       QStringLiteral("data of %1 bytes is too large").arg(bytes.size()));
    const bool isPng = bytes.startsWith("\x89PNG\r\n\x1a\n");
    // This check runs before QImageReader sees the bytes, so a PNG whose chunk lengths claim more
    // than the data holds never reaches a decoder.
    if (isPng && !PngDecoder::chunksFit(bytes))
        return failure(PictureReadError::NotAPicture,
                       QStringLiteral("the PNG file is cut short: a chunk runs past its end"));
    QByteArray copy = bytes; // QBuffer wants a non-const array; this shares, never copies
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size the header claims, read before anything is decoded.
    if (const QSize claimed = reader.size(); claimed.isValid() && isTooLarge(claimed))
        return failure(PictureReadError::TooLarge, tooLargeMessage(claimed));
    QImage pixels;
    // PngDecoder answers a null image for any file it does not take, and such files then fall
    // through to Qt's reader below.
    if (isPng)
        pixels = PngDecoder::decode(bytes);
    if (pixels.isNull()) {
        // The allocation limit applies only to this general read; PngDecoder checks sizes itself.
        reader.setAllocationLimit(kMaxDecodedMegabytes);
        pixels = reader.read();
    }
    if (pixels.isNull()) {
        const QSize size = reader.size();
        // A failed read counts as TooLarge only when the reader reports invalid data and the
        // stated size at eight bytes a pixel is beyond the allocation limit; any other failure is
        // NotAPicture.
        const bool tooLarge =
            reader.error() == QImageReader::InvalidDataError && size.isValid() &&
            qint64(size.width()) * size.height() * 8 > qint64(kMaxDecodedMegabytes) * 1024 * 1024;
        return failure(tooLarge ? PictureReadError::TooLarge : PictureReadError::NotAPicture,
                       reader.errorString());
    }
    // The decoded size is checked again, since a header may state no size or one the decoder did
    // not keep to.
    if (isTooLarge(pixels.size()))
        return failure(PictureReadError::TooLarge, tooLargeMessage(pixels.size()));
    const Density dpi = DensityReader::read(bytes).value_or(Density{});
    // For example, 1440 × 900 pixels at 144 dpi become 720 × 450 points.
    const Size points(pixels.width() * 72.0 / dpi.x, pixels.height() * 72.0 / dpi.y);
    Picture picture(std::move(pixels), points);
    if (isPng)
        picture = picture.withEncodedPng(bytes);
    return {std::move(picture), PictureReadError::None, {}};
}

} // namespace scrivlet
