// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/LargeImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace scrivlet {

namespace {

constexpr qsizetype kHugePage = qsizetype(2) * 1024 * 1024;

void freeBuffer(void* buffer)
{
    std::free(buffer);
}

// Bytes of one row as QImage lays it out: padded to 4 bytes. 0 for formats below a byte a pixel.
qsizetype bytesPerLineOf(QSize size, QImage::Format format)
{
    const int depth = QImage(1, 1, format).depth();
    if (!size.isValid() || size.isEmpty() || depth % 8 != 0)
        return 0;
    return ((qsizetype(size.width()) * depth + 31) / 32) * 4;
}

// A block of memory and where the pixels start in it: the block is what is freed.
struct Buffer {
    void* block = nullptr;
    uchar* pixels = nullptr;
};

enum class Fill { Uninitialised, Zeroed };

// A buffer of `bytes`, on huge pages when it is large enough to gain from them.
Buffer allocate(qsizetype bytes, Fill fill)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= 4 * kHugePage) {
        const qsizetype rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        Buffer buffer;
        if (fill == Fill::Zeroed) {
            // calloc has no aligned form: a huge page more, and the pixels start at the first
            // boundary in it.
            buffer.block = std::calloc(size_t(rounded + kHugePage), 1);
            const auto start = (reinterpret_cast<std::uintptr_t>(buffer.block) + kHugePage - 1) /
                               std::uintptr_t(kHugePage) * std::uintptr_t(kHugePage);
            buffer.pixels = reinterpret_cast<uchar*>(start);
        } else {
            buffer.block = std::aligned_alloc(kHugePage, size_t(rounded));
            buffer.pixels = static_cast<uchar*>(buffer.block);
        }
        if (!buffer.block)
            return {};
        madvise(buffer.pixels, size_t(rounded), MADV_HUGEPAGE); // a hint; fine if refused
        return buffer;
    }
#endif
    void* block = fill == Fill::Zeroed ? std::calloc(size_t(bytes), 1) : std::malloc(size_t(bytes));
    return {block, static_cast<uchar*>(block)};
}

// A bitmap of Qt's own making.
QImage plainImage(QSize size, QImage::Format format, Fill fill)
{
    QImage image(size, format);
    // Every byte, the padding at the rows' ends too, which QImage::fill leaves as it was.
    if (fill == Fill::Zeroed && !image.isNull())
        std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
    return image;
}

// makeLargeImage, its pixels left as they come or zeroed.
QImage makeImage(QSize size, QImage::Format format, qsizetype minimumBytes, Fill fill)
{
    const qsizetype bytesPerLine = bytesPerLineOf(size, format);
    if (bytesPerLine == 0 || bytesPerLine > std::numeric_limits<int>::max())
        return minimumBytes > 0 ? QImage() : plainImage(size, format, fill);
    const qsizetype bytes = largeImageBytes(size, format, minimumBytes);
    // Small plain bitmaps are Qt's own.
    if (bytes < 4 * kHugePage && minimumBytes <= bytesPerLine * size.height())
        return plainImage(size, format, fill);
    const Buffer buffer = allocate(bytes, fill);
    if (!buffer.block)
        return QImage();
    QImage image(buffer.pixels, size.width(), size.height(), bytesPerLine, format, freeBuffer,
                 buffer.block);
    if (image.isNull())
        std::free(buffer.block);
    return image;
}

} // namespace

qsizetype largeImageBytes(QSize size, QImage::Format format, qsizetype minimumBytes)
{
    return std::max(bytesPerLineOf(size, format) * (size.isValid() ? size.height() : 0),
                    minimumBytes);
}

QImage makeLargeImage(QSize size, QImage::Format format, qsizetype minimumBytes)
{
    return makeImage(size, format, minimumBytes, Fill::Uninitialised);
}

QImage makeZeroedLargeImage(QSize size, QImage::Format format)
{
    return makeImage(size, format, 0, Fill::Zeroed);
}

} // namespace scrivlet
