// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

namespace scrivlet {

// A new, uninitialised bitmap for a picture-sized result. A 5K capture is 59 MB, and touching
// that much fresh memory page by page costs more than the work that fills it (one fault per
// 4 KiB). Large bitmaps therefore ask the kernel for transparent huge pages, which cut the faults
// 512-fold where the system allows it; elsewhere this is a plain QImage. Null when the memory
// cannot be had.
//
// Rows are packed (bytesPerLine is the width times the bytes of a pixel, rounded up to 4), and
// the buffer behind bits() holds at least `minimumBytes`: a decoder may stage its input at the
// buffer's end and fill the rows from the top (see PngDecoder).
QImage makeLargeImage(QSize size, QImage::Format format, qsizetype minimumBytes = 0);

// makeLargeImage's bitmap with every byte zero: transparent in the formats with alpha. Large ones
// come from calloc, which takes a block this size straight from the kernel already zeroed,
// without writing a byte of it: clearing 59 MB by hand costs more than drawing over it. Null when
// the memory cannot be had or the size is past what a QImage can hold.
QImage makeZeroedLargeImage(QSize size, QImage::Format format);

// The bytes of the buffer makeLargeImage(size, format, minimumBytes) gives.
qsizetype largeImageBytes(QSize size, QImage::Format format, qsizetype minimumBytes = 0);

} // namespace scrivlet
