// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/PngDecoder.h"
#include "platform/formats/image/PictureReader.h"
#include "platform/formats/image/PngWriter.h"

#include <QBuffer>
#include <QColorSpace>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <random>
#include <vector>

using namespace scrivlet;

namespace {

// What a generated PNG holds, written through libpng so every colour type, depth and chunk can
// be had (Qt's writer makes only a few of them).
struct PngSpec {
    const char* name = "";
    int colorType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    int width = 37;
    int height = 23;
    int paletteSize = 0;  // palette entries (palette pictures)
    int transparency = 0; // palette: tRNS entries; grey and RGB: 1 for a colour key
    bool interlaced = false;
    bool gamma = false; // gAMA 1/2.2
    bool chromaticity = false;
    bool srgb = false;
    bool icc = false;     // iCCP with a Display P3 profile
    bool density = false; // pHYs 144 dpi
    int filter = PNG_ALL_FILTERS;
};

int channelsOf(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    default:
        return 1;
    }
}

void writeToArray(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<char*>(data), qsizetype(length));
}

// Samples with flat runs, gradients and noise, so every filter type gets used; each sample below
// `limit` (the palette size for palette pictures).
std::vector<uint16_t> samples(const PngSpec& s, int limit)
{
    std::mt19937 random(uint32_t(s.width * 31 + s.colorType * 7 + s.depth));
    const int channels = channelsOf(s.colorType);
    std::vector<uint16_t> out(size_t(s.width * s.height * channels));
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                int v = 0;
                if (y % 5 == 0)
                    v = (x * 7 + c * 50) % limit; // gradient
                else if (y % 5 == 1)
                    v = int(random() % uint32_t(limit)); // noise
                else if (x < s.width / 2)
                    v = (c * 3 + y) % limit; // flat run
                else
                    v = (x ^ y) % limit;
                out[(size_t(y) * s.width + x) * channels + c] = uint16_t(v);
            }
        }
    }
    return out;
}

// Kept apart with only plain locals: libpng leaves it by a long jump on errors.
bool writeRows(png_structp png, png_infop info, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}

QByteArray makePng(const PngSpec& s)
{
    const int limit = s.colorType == PNG_COLOR_TYPE_PALETTE ? s.paletteSize : 1 << s.depth;
    const std::vector<uint16_t> values = samples(s, limit);
    const int channels = channelsOf(s.colorType);
    const size_t rowBytes = (size_t(s.width) * channels * s.depth + 7) / 8;
    std::vector<std::vector<png_byte>> rowData(size_t(s.height), std::vector<png_byte>(rowBytes));
    for (int y = 0; y < s.height; ++y) {
        for (int i = 0; i < s.width * channels; ++i) {
            const uint16_t v = values[size_t(y) * s.width * channels + i];
            png_byte* row = rowData[size_t(y)].data();
            if (s.depth == 16) {
                row[2 * qsizetype(i)] = png_byte(v >> 8);
                row[2 * qsizetype(i) + 1] = png_byte(v & 0xff);
            } else if (s.depth == 8) {
                row[i] = png_byte(v);
            } else {
                const int bit = i * s.depth;
                row[bit / 8] = png_byte(row[bit / 8] | (v << (8 - s.depth - bit % 8)));
            }
        }
    }
    std::vector<png_bytep> rows;
    for (auto& r : rowData)
        rows.push_back(r.data());

    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, writeToArray, nullptr);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.depth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, s.filter);
    std::vector<png_color> palette;
    for (int i = 0; i < s.paletteSize; ++i)
        palette.push_back({png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 5 + 3)});
    if (s.paletteSize > 0)
        png_set_PLTE(png, info, palette.data(), s.paletteSize);
    std::vector<png_byte> alphas;
    for (int i = 0; i < s.transparency && s.colorType == PNG_COLOR_TYPE_PALETTE; ++i)
        alphas.push_back(png_byte(i == 0 ? 0 : (i * 97) % 256));
    png_color_16 key{};
    key.gray = png_uint_16(3 % limit);
    key.red = 0;
    key.green = 50 % limit;
    key.blue = 100 % limit; // the gradient's first pixel on every fifth row
    if (s.transparency > 0)
        png_set_tRNS(png, info, alphas.empty() ? nullptr : alphas.data(), int(alphas.size()),
                     alphas.empty() ? &key : nullptr);
    if (s.gamma)
        png_set_gAMA(png, info, 1 / 2.2);
    if (s.chromaticity)
        png_set_cHRM(png, info, 0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06);
    if (s.srgb)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    if (s.icc)
        png_set_iCCP(png, info, "Display P3", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(profile.constData()),
                     png_uint_32(profile.size()));
    if (s.density)
        png_set_pHYs(png, info, 5669, 5669, PNG_RESOLUTION_METER);
    const bool ok = writeRows(png, info, rows);
    png_destroy_write_struct(&png, &info);
    return ok ? out : QByteArray();
}

QByteArray qtPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Qt's decode of `png` (libpng underneath) against ours: same colour space and density, and the
// same pixels once Qt's bitmap is in our format. Empty when they agree.
std::string differenceFromQt(const QByteArray& png, const QImage& ours)
{
    const QImage qt = QImage::fromData(png, "PNG");
    if (qt.isNull())
        return "Qt cannot read it";
    if (ours.size() != qt.size())
        return "size differs";
    if (ours.colorSpace() != qt.colorSpace())
        return "colour space differs";
    if (ours.dotsPerMeterX() != qt.dotsPerMeterX() || ours.dotsPerMeterY() != qt.dotsPerMeterY())
        return "density differs";
    const QImage theirs = qt.convertToFormat(ours.format());
    for (int y = 0; y < ours.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(theirs.constScanLine(y));
        for (int x = 0; x < ours.width(); ++x) {
            if (a[x] != b[x])
                return QStringLiteral("pixel (%1, %2): %3 against Qt's %4")
                    .arg(x)
                    .arg(y)
                    .arg(a[x], 8, 16, QLatin1Char('0'))
                    .arg(b[x], 8, 16, QLatin1Char('0'))
                    .toStdString();
        }
    }
    return {};
}

QImage screenLike(int w, int h, bool alpha)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(alpha ? Qt::transparent : QColor(236, 236, 236));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(10, 10, w / 2, h / 2), QColor(255, 255, 255, alpha ? 200 : 255));
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRect(14, 14, w - 20, h - 20), QStringLiteral("Line one\nLine two, 12,345.67"));
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, QColor(30, 90, 160, alpha ? 40 : 255));
    gradient.setColorAt(1, QColor(220, 140, 60));
    p.setBrush(gradient);
    p.drawEllipse(QRect(w / 3, h / 3, w / 2, h / 2));
    return image;
}

} // namespace

TEST(PngDecoder, MatchesLibpngOnEveryKindItTakes)
{
    const int rgb = PNG_COLOR_TYPE_RGB;
    const int rgba = PNG_COLOR_TYPE_RGB_ALPHA;
    const int grey = PNG_COLOR_TYPE_GRAY;
    const int palette = PNG_COLOR_TYPE_PALETTE;
    const PngSpec table[] = {
        {.name = "RGB"},
        {.name = "RGB, sub filter only", .width = 64, .filter = PNG_FILTER_SUB},
        {.name = "RGB, paeth filter only", .width = 64, .filter = PNG_FILTER_PAETH},
        {.name = "RGB, average filter only", .width = 64, .filter = PNG_FILTER_AVG},
        {.name = "RGB, up filter only", .width = 64, .filter = PNG_FILTER_UP},
        {.name = "RGB with a colour key", .transparency = 1},
        {.name = "RGBA", .colorType = rgba},
        {.name = "RGBA, paeth filter only", .colorType = rgba, .filter = PNG_FILTER_PAETH},
        {.name = "RGBA, one pixel", .colorType = rgba, .width = 1, .height = 1},
        {.name = "grey", .colorType = grey},
        {.name = "grey with a key", .colorType = grey, .transparency = 1},
        {.name = "grey, 1 bit", .colorType = grey, .depth = 1},
        {.name = "grey, 2 bits with a key", .colorType = grey, .depth = 2, .transparency = 1},
        {.name = "grey, 4 bits", .colorType = grey, .depth = 4},
        {.name = "grey and alpha", .colorType = PNG_COLOR_TYPE_GRAY_ALPHA},
        {.name = "palette of 200", .colorType = palette, .paletteSize = 200},
        {.name = "palette with tRNS",
         .colorType = palette,
         .paletteSize = 256,
         .transparency = 100},
        {.name = "palette, 1 bit", .colorType = palette, .depth = 1, .paletteSize = 2},
        {.name = "palette, 2 bits with tRNS",
         .colorType = palette,
         .depth = 2,
         .paletteSize = 3,
         .transparency = 2},
        {.name = "palette, 4 bits", .colorType = palette, .depth = 4, .paletteSize = 16},
        {.name = "RGB with gAMA", .gamma = true},
        {.name = "RGB with gAMA and cHRM", .gamma = true, .chromaticity = true},
        {.name = "RGBA with sRGB", .colorType = rgba, .srgb = true},
        {.name = "RGBA with iCCP", .colorType = rgba, .icc = true},
        {.name = "RGB with pHYs", .colorType = rgb, .density = true},
    };
    for (const PngSpec& spec : table) {
        SCOPED_TRACE(spec.name);
        const QByteArray png = makePng(spec);
        ASSERT_FALSE(png.isEmpty());
        const QImage ours = PngDecoder::decode(png);
        ASSERT_FALSE(ours.isNull()) << "the decoder did not take it";
        EXPECT_EQ(differenceFromQt(png, ours), "");
        const bool alpha = spec.colorType & PNG_COLOR_MASK_ALPHA || spec.transparency > 0;
        EXPECT_EQ(ours.format(),
                  alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
}

TEST(PngDecoder, MatchesLibpngOnThePicturesWeAndQtWrite)
{
    // What the tests, captures and saved documents hold: our writer's files (opaque ones as RGB,
    // the rest as RGBA, every zlib level's stream) and Qt's writer's for each format it writes
    // differently (RGB, RGBA, grey, palette, one bit).
    const QImage opaque = screenLike(300, 200, false);
    const QImage clear = screenLike(300, 200, true);
    std::vector<std::pair<std::string, QByteArray>> files;
    for (int level : {0, 2, 5, 9}) {
        files.emplace_back("ours, opaque, level " + std::to_string(level),
                           *PngWriter::encode(opaque, 5669, 5669, nullptr, level));
        files.emplace_back("ours, transparent, level " + std::to_string(level),
                           *PngWriter::encode(clear, 0, 0, nullptr, level));
    }
    files.emplace_back("Qt, RGB", qtPng(opaque.convertToFormat(QImage::Format_RGB32)));
    files.emplace_back("Qt, ARGB", qtPng(clear.convertToFormat(QImage::Format_ARGB32)));
    files.emplace_back("Qt, grey", qtPng(opaque.convertToFormat(QImage::Format_Grayscale8)));
    files.emplace_back("Qt, palette", qtPng(clear.convertToFormat(QImage::Format_Indexed8)));
    files.emplace_back("Qt, one bit", qtPng(opaque.convertToFormat(QImage::Format_Mono)));
    for (const auto& [name, png] : files) {
        SCOPED_TRACE(name);
        const QImage ours = PngDecoder::decode(png);
        ASSERT_FALSE(ours.isNull()) << "the decoder did not take it";
        EXPECT_EQ(differenceFromQt(png, ours), "");
    }
}

TEST(PngDecoder, LeavesWhatItDoesNotTakeToTheGeneralReader)
{
    // Each of these is a good PNG that Qt reads; the decoder declines and the picture reader
    // still opens it, as Qt decodes it.
    const PngSpec table[] = {
        {.name = "RGB, 16 bits", .depth = 16},
        {.name = "grey, 16 bits", .colorType = PNG_COLOR_TYPE_GRAY, .depth = 16},
        {.name = "RGBA, 16 bits", .colorType = PNG_COLOR_TYPE_RGB_ALPHA, .depth = 16},
        {.name = "interlaced RGB", .interlaced = true},
        {.name = "interlaced palette",
         .colorType = PNG_COLOR_TYPE_PALETTE,
         .paletteSize = 40,
         .transparency = 5,
         .interlaced = true},
    };
    for (const PngSpec& spec : table) {
        SCOPED_TRACE(spec.name);
        const QByteArray png = makePng(spec);
        EXPECT_TRUE(PngDecoder::decode(png).isNull());
        const PictureReadResult read = PictureReader::readData(png);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read.picture.pixels(), QImage::fromData(png, "PNG"));
    }
}

namespace {

// A PNG with its chunk `type` replaced by `body` (its checksum made right unless told not to).
QByteArray withChunk(const QByteArray& png, const char* type, const QByteArray& body,
                     bool goodChecksum = true)
{
    QByteArray out = png.left(8);
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == type) {
            QByteArray chunk(4, '\0');
            qToBigEndian(quint32(body.size()), chunk.data());
            const QByteArray typed = QByteArray(type, 4) + body;
            uint32_t crc = uint32_t(
                ::crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
            QByteArray sum(4, '\0');
            qToBigEndian(goodChecksum ? crc : crc ^ 1u, sum.data());
            out += chunk + typed + sum;
        } else {
            out += png.mid(at, 12 + length);
        }
        at += 12 + length;
    }
    return out;
}

QByteArray chunkBody(const QByteArray& png, const char* type)
{
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == type)
            return png.mid(at + 8, length);
        at += 12 + length;
    }
    return {};
}

} // namespace

TEST(PngDecoder, DamagedFilesFailOrAgreeWithLibpng)
{
    // Every truncation and many random byte changes of files of each kind: the decoder either
    // declines or gives exactly what Qt gives, and the picture reader never crashes.
    const QByteArray sources[] = {
        makePng({.name = "RGB"}),
        makePng({.name = "RGBA", .colorType = PNG_COLOR_TYPE_RGB_ALPHA}),
        makePng({.name = "palette with tRNS",
                 .colorType = PNG_COLOR_TYPE_PALETTE,
                 .depth = 4,
                 .width = 21,
                 .height = 13,
                 .paletteSize = 12,
                 .transparency = 5}),
        makePng({.name = "grey with a key",
                 .colorType = PNG_COLOR_TYPE_GRAY,
                 .width = 21,
                 .height = 13,
                 .transparency = 1}),
    };
    std::mt19937 random(11);
    int taken = 0;
    const auto check = [&](const QByteArray& bytes) {
        const QImage ours = PngDecoder::decode(bytes);
        if (!ours.isNull()) {
            ++taken;
            EXPECT_EQ(differenceFromQt(bytes, ours), "");
        }
        (void)PictureReader::readData(bytes);
    };
    for (const QByteArray& source : sources) {
        for (qsizetype n = 0; n < source.size(); ++n)
            EXPECT_TRUE(PngDecoder::decode(source.left(n)).isNull()) << "cut at " << n;
        for (int round = 0; round < 400; ++round) {
            QByteArray damaged = source;
            for (int k = 0; k < 1 + round % 3; ++k)
                damaged[qsizetype(random() % damaged.size())] = char(random());
            check(damaged);
        }
    }
    // Most changes break a checksum; the ones the decoder still takes (in the signature's
    // trailing bytes or an ignored chunk's body) must agree.
    EXPECT_GT(taken, 0);

    // Damage the checksums do not catch, each checked against libpng's answer.
    const QByteArray rgb = sources[0];
    const QByteArray idat = chunkBody(rgb, "IDAT");
    QByteArray badAdler = idat;
    badAdler[badAdler.size() - 1] = char(badAdler.back() ^ 1);
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"image data cut short", withChunk(rgb, "IDAT", idat.left(idat.size() / 2))},
        {"image data's own checksum wrong", withChunk(rgb, "IDAT", badAdler)},
        {"IDAT checksum wrong", withChunk(rgb, "IDAT", idat, false)},
        {"IHDR checksum wrong", withChunk(rgb, "IHDR", chunkBody(rgb, "IHDR"), false)},
        {"no IEND", rgb.left(rgb.size() - 12)},
        {"extra data after the stream", withChunk(rgb, "IDAT", idat + QByteArray(5, '\0'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        check(c.file);
    }
}

TEST(PngDecoder, DeclinesOddPalettes)
{
    // A palette too short for the indexes used, and a tRNS longer than the palette: libpng lets
    // both through with a warning and Qt draws them as it happens to; the decoder leaves them.
    const QByteArray png =
        makePng({.name = "palette", .colorType = PNG_COLOR_TYPE_PALETTE, .paletteSize = 200});
    const QByteArray plte = chunkBody(png, "PLTE");
    EXPECT_TRUE(PngDecoder::decode(withChunk(png, "PLTE", plte.left(qsizetype(3) * 50))).isNull());
    const QByteArray withAlpha = makePng({.name = "palette",
                                          .colorType = PNG_COLOR_TYPE_PALETTE,
                                          .paletteSize = 20,
                                          .transparency = 20});
    QByteArray longTrns = chunkBody(withAlpha, "tRNS") + QByteArray(5, '\x80');
    EXPECT_TRUE(PngDecoder::decode(withChunk(withAlpha, "tRNS", longTrns)).isNull());
}

TEST(PngDecoder, RefusesPastTheBoundBeforeAllocating)
{
    // A header claiming more pixels than a picture may have, or more than its data could
    // inflate to: declined (a few hundred bytes could otherwise claim hundreds of megabytes).
    QByteArray png = makePng({.name = "RGB"});
    QByteArray ihdr = chunkBody(png, "IHDR");
    qToBigEndian(quint32(16000), ihdr.data());
    qToBigEndian(quint32(16000), ihdr.data() + 4);
    EXPECT_TRUE(PngDecoder::decode(withChunk(png, "IHDR", ihdr)).isNull());
    qToBigEndian(quint32(15360), ihdr.data());
    qToBigEndian(quint32(4320), ihdr.data() + 4);
    EXPECT_TRUE(PngDecoder::decode(withChunk(png, "IHDR", ihdr)).isNull());
}

TEST(PictureReader, RefusesPngsWhoseChunksRunPastTheEndBeforeQtAllocatesForThem)
{
    // A 300-byte file whose text chunk claims 1.2 GB: libpng would allocate that before finding
    // the file short. Every such file fails in Qt's reader anyway (as the cut one shows); it is
    // refused first.
    const QByteArray png = makePng({.name = "RGB"});
    QByteArray claim(4, '\0');
    qToBigEndian(quint32(1280591201), claim.data());
    const QByteArray lying = png.left(33) + claim + "zTXt" + QByteArray(250, 'x');
    const QByteArray cut = png.left(png.size() - 20);
    EXPECT_TRUE(QImage::fromData(cut, "PNG").isNull());
    for (const QByteArray& bytes : {lying, cut}) {
        EXPECT_FALSE(PngDecoder::chunksFit(bytes));
        const PictureReadResult read = PictureReader::readData(bytes);
        EXPECT_EQ(read.error, PictureReadError::NotAPicture);
        EXPECT_EQ(read.message, "the PNG file is cut short: a chunk runs past its end");
    }
    EXPECT_TRUE(PngDecoder::chunksFit(png));
}
