// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/PngChunk.h"

#include "platform/formats/image/DensityReader.h"
#include "support/PngChunks.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// A small PNG with a comment chunk, stating `dotsPerMeter` (none when 0).
QByteArray pngFile(int dotsPerMeter)
{
    QImage image(9, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 25, y * 50, 90, 100 + x * 10));
    image.setText(QStringLiteral("Comment"), QStringLiteral("left alone"));
    image.setDotsPerMeterX(dotsPerMeter > 0 ? dotsPerMeter : 2835);
    image.setDotsPerMeterY(dotsPerMeter > 0 ? dotsPerMeter : 2835);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return dotsPerMeter > 0 ? bytes : test::withoutPhys(bytes);
}

} // namespace

TEST(PngChunk, WithDensitySetsThePhysChunkAndLeavesEverythingElse)
{
    const struct {
        const char* what;
        int stated; // 0: no pHYs chunk
    } cases[] = {{"one axis as wanted", 5669}, {"another density", 2835}, {"no density", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = pngFile(c.stated);
        const auto out = PngChunk::withDensity(file, 5669, 11339);
        ASSERT_TRUE(out);
        const auto density = DensityReader::readPng(*out);
        ASSERT_TRUE(density);
        EXPECT_NEAR(density->x, 144, 0.01);
        EXPECT_NEAR(density->y, 288, 0.01);
        EXPECT_EQ(out->count("pHYs"), 1);
        EXPECT_TRUE(out->contains("left alone"));
        EXPECT_EQ(QImage::fromData(*out, "PNG").convertToFormat(QImage::Format_ARGB32),
                  QImage::fromData(file, "PNG").convertToFormat(QImage::Format_ARGB32));
        // The chunks stay whole: nine bytes of data more at most (a chunk of 21 bytes added).
        EXPECT_LE(out->size() - file.size(), c.stated == 0 ? 21 : 0);
        // Already stating it: the same bytes.
        EXPECT_EQ(*PngChunk::withDensity(*out, 5669, 11339), *out);
    }
}

TEST(PngChunk, WithDensityDeclinesWhatIsNoPngOrCannotBeWalked)
{
    const QByteArray file = pngFile(2835);
    EXPECT_FALSE(PngChunk::withDensity(QByteArray(), 72, 72));
    EXPECT_FALSE(PngChunk::withDensity(QByteArrayLiteral("GIF89a....."), 72, 72));
    // Cut inside the header chunk, and a header chunk that claims more than the file holds.
    EXPECT_FALSE(PngChunk::withDensity(file.left(20), 72, 72));
    QByteArray claiming = file;
    claiming[8] = char(0x7f);
    EXPECT_FALSE(PngChunk::withDensity(claiming, 72, 72));
}
