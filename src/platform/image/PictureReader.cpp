// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image/PictureReader.h"

#include "platform/image/DensityReader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace scrivlet {

namespace {

// Every failure carries an empty Picture, so callers test the error code rather than the picture.
PictureReadResult failure(PictureReadError error, const QString& message)
{
    return {Picture(), error, message};
}

} // namespace

PictureReadResult PictureReader::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(PictureReadError::CannotOpen, file.errorString());
    // A file over the cap is refused before any of it is read into memory.
    if (file.size() > kMaxFileBytes)
        return failure(PictureReadError::TooLarge,
                       QStringLiteral("file of %1 bytes is too large").arg(file.size()));
    // Read at most the cap even if the file grows meanwhile.
    return readData(file.read(kMaxFileBytes + 1));
}

PictureReadResult PictureReader::readData(const QByteArray& bytes)
{
    // readFile reads one byte past the cap, so a file that grew after its size was checked is
    // caught here as TooLarge.
    if (bytes.size() > kMaxFileBytes)
        return failure(PictureReadError::TooLarge,
                       QStringLiteral("data of %1 bytes is too large").arg(bytes.size()));
    QByteArray copy = bytes; // QBuffer wants a non-const array; this shares, never copies
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt refuses to decode an image whose pixels would need more than this many megabytes.
    reader.setAllocationLimit(kMaxDecodedMegabytes);
    QImage pixels = reader.read();
    if (pixels.isNull()) {
        // InvalidDataError alone cannot tell a broken file from one the allocation limit refused,
        // so the header size is estimated at 4 bytes a pixel: 8000 x 8000 gives 256,000,000 bytes,
        // compared with kMaxDecodedMegabytes * 1048576.
        const bool tooLarge = reader.error() == QImageReader::InvalidDataError &&
                              reader.size().isValid() &&
                              qint64(reader.size().width()) * reader.size().height() * 4 >
                                  qint64(kMaxDecodedMegabytes) * 1024 * 1024;
        return failure(tooLarge ? PictureReadError::TooLarge : PictureReadError::NotAPicture,
                       reader.errorString());
    }
    const Density dpi = DensityReader::read(bytes).value_or(Density{});
    // Size in points is pixels * 72 / dpi: 1440 pixels at 144 dpi give 720 points.
    const Size points(pixels.width() * 72.0 / dpi.x, pixels.height() * 72.0 / dpi.y);
    return {Picture(std::move(pixels), points), PictureReadError::None, {}};
}

} // namespace scrivlet
