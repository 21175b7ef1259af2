// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/PngWriter.h"

#include "platform/formats/image/PngDecoder.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <random>

using namespace scrivlet;

namespace {

// Reads the bytes with Qt's reader, with the format named so it is not guessed from the content; a
// file Qt cannot read gives a null image.
QImage decode(const QByteArray& png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

// Builds a 37×23 picture in straight ARGB32 and only then converts it, so premultiplied cases
// already hold their rounded colours. With clear pixels, alpha is (x*7 + y*11) % 256, which sweeps
// the whole range: (0,0) is fully transparent and (1,0) has alpha 7.
QImage pattern(QImage::Format format, bool withClearPixels)
{
    QImage image(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = withClearPixels ? (x * 7 + y * 11) % 256 : 255;
            image.setPixel(x, y, qRgba((x * 13) % 256, (y * 29) % 256, (x ^ y) % 256, alpha));
        }
    return image.convertToFormat(format);
}

} // namespace

TEST(PngWriter, EveryPixelComesBackInEveryInputFormat)
{
    const struct {
        const char* what;
        QImage::Format format;
        bool clear;
    } cases[] = {
        {"opaque premultiplied", QImage::Format_ARGB32_Premultiplied, false},
        {"translucent premultiplied", QImage::Format_ARGB32_Premultiplied, true},
        {"translucent straight", QImage::Format_ARGB32, true},
        {"no alpha channel", QImage::Format_RGB32, false},
        {"three bytes a pixel", QImage::Format_RGB888, false},
        {"grey", QImage::Format_Grayscale8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = pattern(c.format, c.clear);
        QString error;
        // Zero densities on both axes; `error` is filled only when encoding fails.
        const auto png = PngWriter::encode(image, 0, 0, &error);
        ASSERT_TRUE(png) << error.toStdString();
        const QImage back = decode(*png);
        ASSERT_EQ(back.size(), image.size());
        // Compared as straight colour: premultiplied input loses nothing a PNG can hold.
        const QImage expected = image.convertToFormat(QImage::Format_ARGB32);
        const QImage actual = back.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb e = expected.pixel(x, y);
                const QRgb a = actual.pixel(x, y);
                ASSERT_EQ(qAlpha(a), qAlpha(e)) << x << "," << y;
                // A fully transparent pixel keeps no colour worth comparing, so only its alpha is
                // checked.
                if (qAlpha(e) == 0)
                    continue;
                // Dividing the alpha out of premultiplied pixels rounds.
                const int slack =
                    c.format == QImage::Format_ARGB32_Premultiplied ? 255 / qAlpha(e) + 1 : 0;
                ASSERT_LE(std::abs(qRed(a) - qRed(e)), slack) << x << "," << y;
                ASSERT_LE(std::abs(qGreen(a) - qGreen(e)), slack);
                ASSERT_LE(std::abs(qBlue(a) - qBlue(e)), slack);
            }
    }
}

// A screen-like picture large enough to be deflated in many bands on many threads: flat areas
// and runs that repeat across the bands' boundaries, and noise that does not compress.
QImage largePicture(int translucentRow)
{
    // 1500 columns in three 500-wide zones: one flat colour, a short repeating pattern, and noise
    // from a generator seeded with 3, so the picture is the same on every run.
    QImage image(1500, 1100, QImage::Format_ARGB32);
    std::mt19937 rng(3);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (x < 500)
                line[x] = qRgb(30, 60, 90);
            else if (x < 1000)
                line[x] = qRgb(x % 17 * 15, y % 29 * 8, (x / 50 + y / 40) % 2 * 255);
            else
                line[x] = qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256));
        }
    }
    // A negative row leaves the picture fully opaque; otherwise a single pixel in the noise zone
    // gets alpha 40.
    if (translucentRow >= 0)
        image.setPixel(1234, translucentRow, qRgba(10, 20, 30, 40));
    return image;
}

TEST(PngWriter, ALargePictureCutIntoBandsComesBackPixelForPixelAtEveryLevel)
{
    // No transparent pixel; one in the first row; one in the last (the opacity check runs band
    // by band too).
    for (const int translucentRow : {-1, 0, 1099}) {
        const QImage image = largePicture(translucentRow);
        for (const int level : {0, 1, 5}) {
            SCOPED_TRACE(testing::Message() << "row " << translucentRow << ", level " << level);
            QString error;
            const auto png = PngWriter::encode(image, 2835, 2835, &error, level);
            ASSERT_TRUE(png) << error.toStdString();
            // libpng (through Qt) and our own decoder (libdeflate, which checks the stream's
            // checksum) both read it.
            const QImage viaQt = decode(*png);
            const QImage ours = PngDecoder::decode(*png);
            // Both sides go to one format before comparing, since Qt may hand back an opaque file
            // as RGB32 while the source is ARGB32.
            const auto premultiplied = [](const QImage& i) {
                return i.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            };
            EXPECT_EQ(premultiplied(viaQt), premultiplied(image));
            EXPECT_EQ(premultiplied(ours), premultiplied(image));
            // One translucent pixel, even in the last band, must be enough to give the file an
            // alpha channel.
            EXPECT_EQ(viaQt.hasAlphaChannel(), translucentRow >= 0);
        }
    }
}

TEST(PngWriter, AnOpaquePictureHasNoAlphaChannelAndATranslucentOneKeepsIt)
{
    // The same pattern, opaque in one call and translucent in the other, decides whether the
    // written file has alpha.
    EXPECT_FALSE(
        decode(*PngWriter::encode(pattern(QImage::Format_ARGB32, false), 0, 0)).hasAlphaChannel());
    EXPECT_TRUE(
        decode(*PngWriter::encode(pattern(QImage::Format_ARGB32, true), 0, 0)).hasAlphaChannel());
}

TEST(PngWriter, WritesTheDensityPerAxisOrNone)
{
    const QImage image = pattern(QImage::Format_RGB32, false);
    // Different values on the two axes show that each axis is written separately rather than one
    // copied to both.
    const QImage dense = decode(*PngWriter::encode(image, 5669, 2835));
    EXPECT_EQ(dense.dotsPerMeterX(), 5669);
    EXPECT_EQ(dense.dotsPerMeterY(), 2835);
    const QByteArray plain = *PngWriter::encode(image, 0, 0);
    // Zero densities leave out the pHYs chunk entirely rather than writing zeros into it.
    EXPECT_FALSE(plain.contains("pHYs"));
}

TEST(PngWriter, NothingToEncodeIsAnError)
{
    QString error;
    // A null image yields no bytes and a message explaining the failure.
    EXPECT_FALSE(PngWriter::encode(QImage(), 0, 0, &error));
    EXPECT_FALSE(error.isEmpty());
}
