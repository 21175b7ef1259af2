// SPDX-License-Identifier: GPL-3.0-or-later
// A picture file, through our PNG decoder and beside libpng (Qt's reader). The decoder may
// decline anything, but what it takes must be exactly what libpng makes of the same bytes: the
// same size, colour space and density, and the same pixels once Qt's bitmap is in our format.
// The picture reader, which tries the decoder first and Qt's reader after it, must then never
// crash or allocate without bound on the same bytes.
//
// Whatever picture comes out is then written again: by our PNG writer, whose file must decode to
// the same pixels (in bands on several threads when it is large enough), and as the file it was
// read from with its density set, which must still decode to the same pixels.
//
// Nearly every random change breaks a chunk's checksum, and a file with a broken checksum goes
// no further than the chunk walk; so most mutations have the checksums mended afterwards, and
// the changes reach the header, the palette and the image data.
#include "FuzzSupport.h"

#include "platform/formats/image/PictureReader.h"
#include "platform/formats/image/PngChunk.h"
#include "platform/formats/image/PngDecoder.h"
#include "platform/formats/image/PngWriter.h"

#include <QColorSpace>
#include <QImage>

#include <zlib.h>

#include <cstring>

using namespace scrivlet;

namespace {

// The pixels of `a` and `b` compared in the format the decoder makes, whatever colour space
// either states (the writer states none).
bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    const QImage x = a.convertToFormat(format);
    const QImage y = b.convertToFormat(format);
    for (int row = 0; row < x.height(); ++row) {
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4) != 0)
            return false;
    }
    return true;
}

// Writes `picture` again both ways and reads each back.
void writeAgain(const QByteArray& file, const QImage& picture)
{
    const auto png = PngWriter::encode(picture, 2835, 2835);
    fuzz::require(png.has_value(), "the writer encodes every picture the reader made");
    fuzz::require(samePixels(QImage::fromData(*png, "PNG"), picture),
                  "the writer's file reads back to the same pixels");
    if (const auto withDensity = PngChunk::withDensity(file, 5669, 2835)) {
        const PictureReadResult again = PictureReader::readData(*withDensity);
        fuzz::require(again.ok() && samePixels(again.picture.pixels(), picture),
                      "the file with its density set reads back to the same pixels");
    }
}

void mendChecksums(uint8_t* data, size_t size)
{
    for (size_t at = 8; at + 12 <= size;) {
        const size_t length = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 |
                              size_t(data[at + 2]) << 8 | data[at + 3];
        if (length > size - at - 12)
            return;
        const uLong crc = crc32(0, data + at + 4, uInt(length + 4));
        for (int i = 0; i < 4; ++i)
            data[at + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

} // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 8 != 0)
        mendChecksums(data, size);
    return size;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QImage ours = PngDecoder::decode(bytes);
    if (!ours.isNull()) {
        const QImage qt = QImage::fromData(bytes, "PNG");
        fuzz::require(!qt.isNull(), "what the decoder takes, libpng reads too");
        fuzz::require(qt.size() == ours.size(), "the decoder and libpng agree on the size");
        fuzz::require(qt.colorSpace() == ours.colorSpace(),
                      "the decoder and libpng agree on the colour space");
        fuzz::require(qt.dotsPerMeterX() == ours.dotsPerMeterX() &&
                          qt.dotsPerMeterY() == ours.dotsPerMeterY(),
                      "the decoder and libpng agree on the density");
        const QImage theirs = qt.convertToFormat(ours.format());
        for (int y = 0; y < ours.height(); ++y)
            fuzz::require(std::memcmp(ours.constScanLine(y), theirs.constScanLine(y),
                                      size_t(ours.width()) * 4) == 0,
                          "the decoder and libpng agree on every pixel",
                          QStringLiteral("row %1").arg(y));
    }
    // Only PNG files: anything else would fuzz Qt's other image plugins, not this decoder.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        const PictureReadResult read = PictureReader::readData(bytes);
        if (read.ok())
            writeAgain(bytes, read.picture.pixels());
    }
    return 0;
}
