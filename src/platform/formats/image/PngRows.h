// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRgb>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace scrivlet::png {

// The decoder's view of a PNG file: what its chunks say about the pixels (PngDecoder reads them)
// and how one row of image data turns into bitmap pixels.

enum ColorType : uint8_t { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

struct Header {
    quint32 width = 0;
    quint32 height = 0;
    uint8_t depth = 0;
    uint8_t colorType = 0;
    int channels() const
    {
        switch (colorType) {
        case Rgb:
            return 3;
        case GreyAlpha:
            return 2;
        case Rgba:
            return 4;
        default:
            return 1;
        }
    }
    qsizetype rowBytes() const { return (qsizetype(width) * channels() * depth + 7) / 8; }
    // Bytes a filter looks back: one pixel, at least one byte.
    int filterStep() const { return std::max(1, channels() * depth / 8); }
};

// What the chunks say about the pixels, and where the image data lies.
struct Layout {
    Header header;
    QRgb palette[256] = {}; // premultiplied, as the bitmap stores them
    int paletteSize = 0;
    bool paletteHasAlpha = false;
    bool hasKey = false;     // tRNS of a grey or RGB picture: one sample value is transparent
    uint16_t key[3] = {};    // grey, or red, green, blue, at the picture's bit depth
    qsizetype firstData = 0; // offset of the first IDAT chunk
    std::vector<std::pair<qsizetype, qsizetype>> data; // IDAT contents: offset, length
    qsizetype dataBytes = 0;

    bool hasAlpha() const
    {
        return header.colorType == GreyAlpha || header.colorType == Rgba || hasKey ||
               paletteHasAlpha;
    }
};

// Undoes one row's filter. `prev` is the unfiltered row above (zeros for the first row), `step`
// the header's filterStep(), `n` the row's bytes. False for an unknown filter.
bool unfilter(int step, uint8_t filter, const uint8_t* in, const uint8_t* prev, uint8_t* out,
              qsizetype n);

// Converts one unfiltered row into bitmap pixels (premultiplied). Answers the largest palette
// index it met.
int convertRow(const Layout& l, const uint8_t* in, QRgb* out);

} // namespace scrivlet::png
