// SPDX-License-Identifier: GPL-3.0-or-later
// A picture file, through our PNG decoder and beside libpng (Qt's reader). The decoder may
// decline anything, but what it takes must be exactly what libpng makes of the same bytes: the
// same size, colour space and density, and the same pixels once Qt's bitmap is in our format.
// The picture reader, which tries the decoder first, must then never crash or allocate without
// bound on the same bytes.
#include "FuzzSupport.h"

#include "platform/image/PictureReader.h"
#include "platform/image/PngDecoder.h"

#include <QColorSpace>
#include <QImage>

#include <cstring>

using namespace scrivlet;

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
    (void)PictureReader::readData(bytes);
    return 0;
}
