// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/image/LargeImage.h"

#include <gtest/gtest.h>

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
