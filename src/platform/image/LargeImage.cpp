// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image/LargeImage.h"

#include <cstdlib>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace scrivlet {

namespace {

constexpr qsizetype kHugePage = 2 * 1024 * 1024;

void freeBuffer(void* buffer)
{
    std::free(buffer);
}

} // namespace

QImage makeLargeImage(QSize size, QImage::Format format)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const int depth = QImage(1, 1, format).depth();
    if (size.isValid() && !size.isEmpty() && depth % 8 == 0) {
        // Rows padded to 4 bytes, as QImage itself lays them out.
        const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
        const qsizetype bytes = bytesPerLine * size.height();
        if (bytes >= 4 * kHugePage && bytesPerLine <= std::numeric_limits<int>::max()) {
            const qsizetype rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            if (void* buffer = std::aligned_alloc(kHugePage, size_t(rounded))) {
                madvise(buffer, size_t(rounded), MADV_HUGEPAGE); // a hint; fine if refused
                QImage image(static_cast<uchar*>(buffer), size.width(), size.height(), bytesPerLine,
                             format, freeBuffer, buffer);
                if (!image.isNull())
                    return image;
                std::free(buffer);
            }
        }
    }
#endif
    return QImage(size, format);
}

} // namespace scrivlet
