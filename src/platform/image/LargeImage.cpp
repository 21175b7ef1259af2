// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image/LargeImage.h"

#include <algorithm>
#include <cstdlib>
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

// A buffer of `bytes`, on huge pages when it is large enough to gain from them.
void* allocate(qsizetype bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes >= 4 * kHugePage) {
        const qsizetype rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* buffer = std::aligned_alloc(kHugePage, size_t(rounded));
        if (buffer)
            madvise(buffer, size_t(rounded), MADV_HUGEPAGE); // a hint; fine if refused
        return buffer;
    }
#endif
    return std::malloc(size_t(bytes));
}

} // namespace

qsizetype largeImageBytes(QSize size, QImage::Format format, qsizetype minimumBytes)
{
    return std::max(bytesPerLineOf(size, format) * (size.isValid() ? size.height() : 0),
                    minimumBytes);
}

QImage makeLargeImage(QSize size, QImage::Format format, qsizetype minimumBytes)
{
    const qsizetype bytesPerLine = bytesPerLineOf(size, format);
    if (bytesPerLine == 0 || bytesPerLine > std::numeric_limits<int>::max())
        return minimumBytes > 0 ? QImage() : QImage(size, format);
    const qsizetype bytes = largeImageBytes(size, format, minimumBytes);
    // Small plain bitmaps are Qt's own.
    if (bytes < 4 * kHugePage && minimumBytes <= bytesPerLine * size.height())
        return QImage(size, format);
    void* buffer = allocate(bytes);
    if (!buffer)
        return QImage();
    QImage image(static_cast<uchar*>(buffer), size.width(), size.height(), bytesPerLine, format,
                 freeBuffer, buffer);
    if (image.isNull())
        std::free(buffer);
    return image;
}

} // namespace scrivlet
