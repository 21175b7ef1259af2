// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <optional>

namespace scrivlet {

// Baseline JPEG through libjpeg-turbo, fed the bitmap's own 32-bit rows (no copy into 24-bit
// rows first), with the settings Qt's writer uses: 4:2:0 chroma, the standard Huffman tables,
// and the density in dots per inch in the JFIF header. At the same quality its file decodes to
// exactly the pixels of Qt's.
//
// A large picture is encoded on every core (ParallelJobs): its rows are cut into bands of whole
// groups of eight MCU rows, each band encoded alone with a restart marker after every MCU row,
// and the bands' entropy-coded data joined behind the first band's headers. A restart resets
// everything the coder carries over, so the joined data is what one encoder would have written
// with the same restart interval; the markers cost a few bytes a row.
//
// JPEG has no alpha channel: a picture with one is laid over white, row by row as the bands are
// encoded, to the pixels Qt's painter would draw it as onto white.
class JpegWriter {
public:
    // Pixels in a band at least: less is not worth handing to another thread.
    static constexpr qsizetype kDefaultMinBandPixels = qsizetype(1) << 20;

    // The JPEG of `image` at `quality` (1 to 100), with `iccProfile` when it is not empty, or
    // nullopt with the reason in *error.
    static std::optional<QByteArray> encode(const QImage& image, int dotsPerMeterX,
                                            int dotsPerMeterY, int quality,
                                            QByteArrayView iccProfile, QString* error = nullptr,
                                            qsizetype minBandPixels = kDefaultMinBandPixels);
};

} // namespace scrivlet
