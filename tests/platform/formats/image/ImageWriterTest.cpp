// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/ImageWriter.h"

#include "platform/formats/image/DensityReader.h"

#include <QColorSpace>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace scrivlet;

namespace {

// Opaque blue with a clear left half, premultiplied as the export draws it.
QImage halfClear(QSize size)
{
    // Premultiplied, so a clear pixel is all zeros; width / 2 columns on the left are cleared.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgb(0, 0, 255));
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, 0));
    return image;
}

struct DensityCase {
    const char* name;
    QSize pixels;
    // The picture's size in points, which the pixel count is spread over.
    Size points;
    // Expected density: 72 × pixels / points on each axis.
    double dpiX;
    double dpiY;
};

void PrintTo(const DensityCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImageWriterDensityTest : public ::testing::TestWithParam<DensityCase> {};

// For example, ShadowMargin gives 108 / 100 × 72 = 77.76 and 58 / 50 × 72 = 83.52; Resized gives
// 300 / 200 × 72 = 108 and 100 / 40 × 72 = 180.
TEST_P(ImageWriterDensityTest, TheFileStatesSeventyTwoDpiTimesPixelsPerPointPerAxis)
{
    const DensityCase& c = GetParam();
    QImage pixels(c.pixels, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(qRgb(10, 20, 30));
    for (const ImageFileType type : {ImageFileType::Png, ImageFileType::Jpeg}) {
        SCOPED_TRACE(type == ImageFileType::Png ? "PNG" : "JPEG");
        Error error;
        const auto bytes = ImageWriter::encode(pixels, c.points, type, &error);
        ASSERT_TRUE(bytes) << error.failureReason.toStdString();
        const auto density = DensityReader::read(*bytes);
        ASSERT_TRUE(density);
        // PNG keeps dots per metre; JPEG whole dots per inch.
        const double tolerance = type == ImageFileType::Png ? 0.02 : 0.5;
        EXPECT_NEAR(density->x, c.dpiX, tolerance);
        EXPECT_NEAR(density->y, c.dpiY, tolerance);
        const QImage read = QImage::fromData(*bytes);
        EXPECT_EQ(read.size(), c.pixels);
        if (type == ImageFileType::Jpeg) {
            // A JPEG must read back tagged sRGB.
            EXPECT_EQ(read.colorSpace(), QColorSpace(QColorSpace::SRgb));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ImageWriterDensityTest,
    ::testing::Values(DensityCase{"OnePixelPerPoint", {100, 50}, {100, 50}, 72, 72},
                      DensityCase{"TwoPixelsPerPoint", {200, 100}, {100, 50}, 144, 144},
                      // A shadowed 100 × 50 picture: the margin is not in the point size.
                      DensityCase{"ShadowMargin", {108, 58}, {100, 50}, 77.76, 83.52},
                      DensityCase{"Resized", {300, 100}, {200, 40}, 108, 180}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageWriter, PngKeepsEveryPixelAndItsAlpha)
{
    QImage pixels = halfClear({6, 4});
    // Red 64 premultiplied at alpha 128 is about half-strength red.
    pixels.setPixel(5, 3, qRgba(64, 0, 0, 128)); // half-transparent red, premultiplied
    const auto png = ImageWriter::encode(pixels, Size(6, 4), ImageFileType::Png);
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->startsWith("\x89PNG\r\n\x1a\n"));
    // The file is converted back to the premultiplied format, so exact equality means colour and
    // alpha both come through unchanged.
    const QImage read = QImage::fromData(*png).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(read.pixel(x, y), pixels.pixel(x, y)) << x << "," << y;
}

TEST(ImageWriter, JpegLaysClearAreasOverWhite)
{
    // The left half is clear and should turn white; the right half stays blue.
    const auto jpeg = ImageWriter::encode(halfClear({32, 16}), Size(32, 16), ImageFileType::Jpeg);
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(jpeg->startsWith("\xff\xd8\xff"));
    const QImage read = QImage::fromData(*jpeg);
    ASSERT_EQ(read.size(), QSize(32, 16));
    EXPECT_FALSE(read.hasAlphaChannel());
    // Away from the edge where JPEG's blocks blend the two.
    for (const QPoint p : {QPoint(1, 1), QPoint(6, 8), QPoint(9, 14)}) {
        const QRgb c = read.pixel(p);
        // Near-white, allowing for JPEG loss.
        EXPECT_GE(qRed(c), 245);
        EXPECT_GE(qGreen(c), 245);
        EXPECT_GE(qBlue(c), 245);
    }
    for (const QPoint p : {QPoint(25, 1), QPoint(30, 14)}) {
        const QRgb c = read.pixel(p);
        // The blue half stays blue: little red and nearly full blue.
        EXPECT_LE(qRed(c), 12);
        EXPECT_GE(qBlue(c), 240);
    }
}

TEST(ImageWriter, AnOpaqueJpegIsTheFileOfThePictureLaidOverWhite)
{
    // Opaque pictures skip laying over white; the file must be the one that gives.
    for (const QImage::Format format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32, QImage::Format_RGB32}) {
        // Straight alpha, premultiplied and alpha-less inputs must all behave alike.
        SCOPED_TRACE(format);
        QImage pixels(40, 24, format);
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                pixels.setPixel(x, y, qRgb(x * 6, y * 10, (x ^ y) * 4));
        const QImage before = pixels.copy();
        const auto jpeg = ImageWriter::encode(pixels, Size(20, 12), ImageFileType::Jpeg);
        ASSERT_TRUE(jpeg);

        // The reference file: the same picture drawn over white by QPainter, then encoded.
        QImage flat(pixels.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, pixels);
        const auto expected = ImageWriter::encode(flat, Size(20, 12), ImageFileType::Jpeg);
        ASSERT_TRUE(expected);
        // Byte for byte the same file, so skipping the white layer for opaque input changes
        // nothing.
        EXPECT_EQ(*jpeg, *expected);
        // The caller's image and its density are untouched, even though encode sets a density in
        // the file.
        EXPECT_EQ(pixels, before);
        EXPECT_EQ(pixels.dotsPerMeterX(), before.dotsPerMeterX());
    }
}

TEST(ImageWriter, NoFileWithoutPixelsOrAPointSize)
{
    const QImage pixels = halfClear({4, 4});
    // A point size that is NaN or infinite is refused, just as a zero or negative one is.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        QImage pixels;
        Size points;
    } cases[] = {
        {"no pixels", QImage(), Size(4, 4)},      {"zero width", pixels, Size(0, 4)},
        {"negative height", pixels, Size(4, -1)}, {"not a number", pixels, Size(nan, 4)},
        {"infinite", pixels, Size(4, inf)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const ImageFileType type : {ImageFileType::Png, ImageFileType::Jpeg}) {
            Error error;
            // Every case is refused for both file types, in the writer's domain and with a reason.
            EXPECT_FALSE(ImageWriter::encode(c.pixels, c.points, type, &error));
            EXPECT_EQ(error.domain, ImageWriter::errorDomain);
            EXPECT_FALSE(error.failureReason.isEmpty());
        }
    }
}

TEST(ImageWriter, TheCallersBitmapIsLeftAsItWas)
{
    // Encoding twice, once per type, must leave the caller's image untouched in pixels, density
    // and format.
    const QImage pixels = halfClear({4, 4});
    const QImage before = pixels.copy();
    ASSERT_TRUE(ImageWriter::encode(pixels, Size(2, 2), ImageFileType::Png));
    ASSERT_TRUE(ImageWriter::encode(pixels, Size(2, 2), ImageFileType::Jpeg));
    EXPECT_EQ(pixels, before);
    EXPECT_EQ(pixels.dotsPerMeterX(), before.dotsPerMeterX());
    EXPECT_EQ(pixels.format(), QImage::Format_ARGB32_Premultiplied);
}

} // namespace
