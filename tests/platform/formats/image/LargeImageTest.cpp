// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/LargeImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace scrivlet;

TEST(LargeImage, BehavesLikeAnyQImageAtEverySize)
{
    // Small ones are plain images; the large one (16 MB) takes the huge-page path.
    for (QSize size : {QSize(3, 2), QSize(2001, 2000)}) {
        QImage image = makeLargeImage(size, QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), size);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image.bytesPerLine(), size.width() * 4);
        image.fill(qRgba(1, 2, 3, 255));
        const QPoint last(size.width() - 1, size.height() - 1);
        image.setPixel(last, qRgba(9, 8, 7, 255));
        // A copy outlives the original's buffer and then has its own.
        QImage copy = image;
        image = QImage();
        EXPECT_EQ(copy.pixel(last), qRgba(9, 8, 7, 255));
        EXPECT_EQ(copy.pixel(0, 0), qRgba(1, 2, 3, 255));
        QImage detached = copy;
        detached.setPixel(0, 0, qRgba(0, 0, 0, 0));
        EXPECT_EQ(copy.pixel(0, 0), qRgba(1, 2, 3, 255));
    }
    EXPECT_TRUE(makeLargeImage(QSize(0, 5), QImage::Format_ARGB32_Premultiplied).isNull());
}

namespace {

// Bytes of a row packed as QImage packs it: rounded up to 4.
qsizetype packedBytesPerLine(int width, int depth)
{
    return (qsizetype(width) * depth + 31) / 32 * 4;
}

bool allBytesZero(const QImage& image)
{
    const uchar* bytes = image.constBits();
    return std::all_of(bytes, bytes + image.sizeInBytes(), [](uchar b) { return b == 0; });
}

} // namespace

TEST(LargeImage, ZeroedImagesStartZeroWhateverTheMemoryHeldBefore)
{
    constexpr qsizetype kHugePage = qsizetype(2) << 20;
    const QImage::Format formats[] = {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888,
                                      QImage::Format_Grayscale8};
    // Plain Qt images, and a 16 MB one (at 4 bytes a pixel) on the huge-page path.
    for (QSize size : {QSize(3, 2), QSize(301, 200), QSize(2001, 2000)}) {
        for (QImage::Format format : formats) {
            SCOPED_TRACE(testing::Message()
                         << size.width() << " x " << size.height() << ", format " << int(format));
            // Memory the allocator may hand out again, left full of bytes that are not zero.
            QImage dirty = makeLargeImage(size, format);
            ASSERT_FALSE(dirty.isNull());
            std::fill(dirty.bits(), dirty.bits() + dirty.sizeInBytes(), uchar(0xab));
            dirty = QImage();

            const QImage image = makeZeroedLargeImage(size, format);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), size);
            EXPECT_EQ(image.format(), format);
            EXPECT_EQ(image.bytesPerLine(), packedBytesPerLine(size.width(), image.depth()));
            EXPECT_TRUE(allBytesZero(image));
            if (image.sizeInBytes() >= 4 * kHugePage) {
                // Large ones start on a huge-page boundary, or the kernel cannot back them with
                // huge pages.
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.constBits()) %
                              std::uintptr_t(kHugePage),
                          0u);
            }
        }
    }
    EXPECT_EQ(makeZeroedLargeImage(QSize(2001, 2000), QImage::Format_ARGB32_Premultiplied)
                  .pixel(2000, 1999),
              qRgba(0, 0, 0, 0));
}

TEST(LargeImage, SizesNoMemoryCanHoldGiveNullImages)
{
    // A row past what a QImage can address, a bitmap of nearly an exabyte (beyond any address
    // space, so no overcommit lets it through), and no pixels at all.
    for (QSize size :
         {QSize(1 << 30, 1), QSize(500'000'000, 500'000'000), QSize(-1, 5), QSize(0, 5)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        EXPECT_TRUE(makeZeroedLargeImage(size, QImage::Format_ARGB32_Premultiplied).isNull());
        EXPECT_TRUE(makeLargeImage(size, QImage::Format_ARGB32_Premultiplied).isNull());
    }
}

#if defined(__GLIBC__)
TEST(LargeImage, MemoryGoesBackWithTheLastCopy)
{
    // 48 MB: above the largest size glibc ever serves from its heap, so the block is a mapping
    // of its own that mallinfo2 counts and that leaves when it is freed.
    const QSize size(4000, 3000);
    const qsizetype bytes = qsizetype(size.width()) * size.height() * 4;
    const auto mapped = [] { return qsizetype(mallinfo2().hblkhd); };
    for (const bool zeroed : {false, true}) {
        SCOPED_TRACE(zeroed ? "zeroed" : "uninitialised");
        const qsizetype before = mapped();
        QImage image = zeroed ? makeZeroedLargeImage(size, QImage::Format_ARGB32_Premultiplied)
                              : makeLargeImage(size, QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(image.isNull());
        if (mapped() == before)
            GTEST_SKIP() << "the allocator does not report its mapped blocks";
        EXPECT_GE(mapped() - before, bytes);
        QImage copy = image;
        image = QImage();
        EXPECT_GE(mapped() - before, bytes) << "freed while a copy still shows it";
        copy = QImage();
        EXPECT_EQ(mapped(), before);
    }
}
#endif
