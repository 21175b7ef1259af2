// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/JpegWriter.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

using namespace scrivlet;

namespace {

constexpr int kQuality = 75;
constexpr qsizetype kOneBand = std::numeric_limits<qsizetype>::max();
// A band of eight MCU rows each, the smallest there is.
constexpr qsizetype kSmallestBands = 1;

QImage decode(const QByteArray& jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Smooth colour, hard edges and grain: what a coder carrying state from one row to the next
// would get wrong somewhere.
QImage picture(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 rng(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int grain = int(rng() % 40);
            const bool edge = (x / 9 + y / 13) % 2 == 0;
            image.setPixel(
                x, y,
                qRgb((x * 3 + grain) % 256, edge ? 240 : (y * 5) % 256, (x + y + grain) % 256));
        }
    return image.convertToFormat(format);
}

QByteArray qtJpeg(const QImage& image)
{
    QImage tagged = image;
    tagged.setColorSpace(QColorSpace::SRgb);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kQuality);
    EXPECT_TRUE(writer.write(tagged));
    return bytes;
}

std::optional<QByteArray> encode(const QImage& image, qsizetype minBandPixels)
{
    return JpegWriter::encode(image, 5669, 5669, kQuality,
                              QColorSpace(QColorSpace::SRgb).iccProfile(), nullptr, minBandPixels);
}

// The restart markers in the entropy-coded data, in their order (0 to 7 each).
std::vector<int> restartMarkers(const QByteArray& jpeg)
{
    const auto* data = reinterpret_cast<const uchar*>(jpeg.constData());
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && data[at + 1] != 0xda)
        at += 2 + ((data[at + 2] << 8) | data[at + 3]);
    std::vector<int> markers;
    for (; at + 1 < jpeg.size(); ++at) {
        if (data[at] == 0xff && data[at + 1] >= 0xd0 && data[at + 1] <= 0xd7)
            markers.push_back(data[at + 1] - 0xd0);
    }
    return markers;
}

// `image` drawn over white, as Qt's painter draws it.
QImage overWhite(const QImage& image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

} // namespace

// One band or many, every input format: the pixels Qt's writer gives at the same quality, and a
// restart marker after every MCU row but the last, numbered in turn, when there are bands.
TEST(JpegWriter, DecodesToThePixelsOfQtsWriterAtTheSameQuality)
{
    const struct {
        int width;
        int height;
        QImage::Format format;
    } cases[] = {
        {1, 1, QImage::Format_RGB32},
        {37, 23, QImage::Format_ARGB32_Premultiplied},
        {300, 129, QImage::Format_RGB32},  // a band and a row
        {130, 1030, QImage::Format_RGB32}, // neither side a whole number of MCUs; nine bands
        {64, 1024, QImage::Format_ARGB32}, // eight whole bands
        {45, 300, QImage::Format_RGB888},  // converted first
        // Laid over white, every alpha there is: a pixel's alpha is its place in the picture.
        {256, 260, QImage::Format_ARGB32_Premultiplied},
        {33, 140, QImage::Format_ARGB32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << " x " << c.height << " format " << int(c.format));
        QImage image = picture(c.width, c.height, c.format);
        if (image.hasAlphaChannel()) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor colour = image.pixelColor(x, y);
                    image.setPixelColor(x, y,
                                        QColor(colour.red(), colour.green(), colour.blue(),
                                               (x + y * image.width()) % 256));
                }
        }
        const QImage expected = decode(qtJpeg(overWhite(image)));
        ASSERT_FALSE(expected.isNull());
        for (const qsizetype minBandPixels : {kOneBand, kSmallestBands}) {
            const auto jpeg = encode(image, minBandPixels);
            ASSERT_TRUE(jpeg);
            const QImage read = decode(*jpeg);
            EXPECT_EQ(read, expected) << "band pixels " << minBandPixels;
            const int mcuRows = (c.height + 15) / 16;
            const bool banded = minBandPixels == kSmallestBands && c.height > 128;
            const std::vector<int> markers = restartMarkers(*jpeg);
            ASSERT_EQ(markers.size(), banded ? size_t(mcuRows - 1) : 0u);
            for (size_t i = 0; i < markers.size(); ++i)
                ASSERT_EQ(markers[i], int(i % 8)) << "marker " << i;
        }
    }
}

TEST(JpegWriter, StatesTheDensityAndColourSpace)
{
    const auto jpeg = encode(picture(40, 300, QImage::Format_RGB32), kSmallestBands);
    ASSERT_TRUE(jpeg);
    QBuffer buffer;
    buffer.setData(*jpeg);
    buffer.open(QIODevice::ReadOnly);
    const QImage read = QImageReader(&buffer, "jpeg").read();
    ASSERT_EQ(read.size(), QSize(40, 300));
    // 144 dpi, which is what JFIF holds of 5669 dots per metre.
    EXPECT_NEAR(read.dotsPerMeterX(), 5669, 1);
    EXPECT_NEAR(read.dotsPerMeterY(), 5669, 1);
    EXPECT_EQ(read.colorSpace(), QColorSpace(QColorSpace::SRgb));
}

TEST(JpegWriter, RefusesWhatJpegCannotHold)
{
    QString why;
    EXPECT_FALSE(JpegWriter::encode(QImage(), 0, 0, kQuality, {}, &why));
    EXPECT_FALSE(why.isEmpty());
    why.clear();
    QImage wide(65501, 1, QImage::Format_RGB32);
    wide.fill(Qt::red);
    EXPECT_FALSE(JpegWriter::encode(wide, 0, 0, kQuality, {}, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("too large")));
}
