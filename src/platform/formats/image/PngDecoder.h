// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>

namespace scrivlet {

// Decodes the PNGs that screens and our own writer make, fast and straight into the bitmap the
// canvas draws: RGB32 for opaque pictures, ARGB32_Premultiplied for those with transparency.
// Opening a large capture is mostly PNG decoding, and libpng inflates with zlib and hands rows
// out one call at a time; here the image data is inflated in one go by libdeflate (its size is
// known from the header), into the end of the bitmap's own buffer, and the rows are unfiltered
// and converted from there into the same buffer, top down. One allocation, one pass.
//
// Taken: 8-bit RGB, RGBA, grey and grey with alpha, grey of 1, 2 and 4 bits, palettes of 1 to 8
// bits, each with or without tRNS; not interlaced. Everything else, and any file that is not
// exactly as the format says (a bad checksum on a chunk that matters, a chunk out of order or
// repeated, an unknown critical chunk, image data that does not inflate to exactly the rows the
// header promises, a palette index past the palette), is left to the general reader, which then
// decides as it always has. So a file decodes here only when libpng would decode it to the same
// pixels; the tests and the fuzz target hold the two side by side.
//
// The colour space and the density in the bitmap are Qt's own reading of the file's chunks
// before the image data (libpng's rules for iCCP, sRGB, gAMA and cHRM), taken from a one-pixel
// stand-in of the file; nothing is converted.
//
// Bounds: the header's size is checked against Picture::kMaxPixels, and against what the
// compressed data could at most inflate to, before anything is allocated.
class PngDecoder {
public:
    // The bitmap of `bytes`, or a null image when this decoder does not take the file (see
    // above): the caller then reads it the general way.
    static QImage decode(const QByteArray& bytes);

    // Whether every chunk of the PNG `bytes` up to IEND lies within them. libpng fails on any
    // file where one does not, but only after it has allocated what such a chunk claims: a few
    // hundred bytes can claim a gigabyte. The picture reader asks this first.
    static bool chunksFit(const QByteArray& bytes);
};

} // namespace scrivlet
