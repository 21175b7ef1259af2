// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/PictureReader.h"
#include "platform/formats/image/DensityReader.h"
#include "support/HostileFiles.h"
#include "support/PngChunks.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>

using namespace scrivlet;
using scrivlet::test::withoutPhys;

namespace {

QByteArray be32(uint32_t v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QImage sample(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 90));
    return image;
}

QByteArray physChunk(uint32_t x, uint32_t y, uint8_t unit, bool goodCrc = true)
{
    QByteArray chunk = test::pngChunk("pHYs", be32(x) + be32(y) + QByteArray(1, char(unit)));
    if (!goodCrc)
        chunk.back() = char(chunk.back() ^ 1);
    return chunk;
}

// A PNG of w × h pixels with the given pHYs chunk right after IHDR.
QByteArray pngWithPhys(int w, int h, const QByteArray& chunk)
{
    const QByteArray plain = withoutPhys(encode(sample(w, h), "PNG"));
    const qsizetype afterIhdr = 8 + 12 + 13;
    return plain.left(afterIhdr) + chunk + plain.mid(afterIhdr);
}

QByteArray app1Exif(uint32_t xNum, uint32_t xDen, uint32_t yNum, uint32_t yDen, uint16_t unit)
{
    // Big-endian TIFF: header, IFD0 with XResolution, YResolution, ResolutionUnit, then the two
    // rationals.
    QByteArray tiff = QByteArray("MM\0*", 4) + be32(8);
    const auto entry = [](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        QByteArray e(4, '\0');
        qToBigEndian(tag, e.data());
        qToBigEndian(type, e.data() + 2);
        return e + be32(count) + be32(value);
    };
    QByteArray count(2, '\0');
    qToBigEndian(uint16_t(3), count.data());
    const uint32_t rationals = 8 + 2 + 3 * 12 + 4;
    tiff += count + entry(0x011a, 5, 1, rationals) + entry(0x011b, 5, 1, rationals + 8) +
            entry(0x0128, 3, 1, uint32_t(unit) << 16) + be32(0);
    tiff += be32(xNum) + be32(xDen) + be32(yNum) + be32(yDen);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray length(2, '\0');
    qToBigEndian(uint16_t(body.size() + 2), length.data());
    return QByteArray("\xff\xe1", 2) + length + body;
}

// A JPEG as Qt writes it (JFIF at the image's density), with `segment` inserted after JFIF.
QByteArray jpeg(int w, int h, int dpi, const QByteArray& segment = {})
{
    QImage image = sample(w, h);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    const QByteArray bytes = encode(image, "JPEG");
    const qsizetype afterJfif = 2 + 2 + qFromBigEndian<quint16>(bytes.constData() + 4);
    return bytes.left(afterJfif) + segment + bytes.mid(afterJfif);
}

} // namespace

TEST(DensityReader, QtWritesPhysWeCanCheck)
{
    // Guards the helpers: our checksum agrees with the chunk Qt writes.
    QImage image = sample(4, 4);
    image.setDotsPerMeterX(5669);
    image.setDotsPerMeterY(5669);
    const QByteArray png = encode(image, "PNG");
    EXPECT_TRUE(png.contains(physChunk(5669, 5669, 1)));
}

struct PngCase {
    const char* name;
    QByteArray chunk; // empty: no pHYs at all
    Size points;      // of a 200 × 100 pixel picture
};

TEST(PictureReader, PngPointSizeFollowsPhys)
{
    const PngCase cases[] = {
        {"no pHYs: 72 dpi", {}, {200, 100}},
        {"144 dpi as written", physChunk(5669, 5669, 1), {100, 50}},
        {"72 dpi stored as 2835/m", physChunk(2835, 2835, 1), {200, 100}},
        {"96 dpi stored as 3780/m", physChunk(3780, 3780, 1), {150, 75}},
        {"144 across, 72 down", physChunk(5669, 2835, 1), {100, 100}},
        {"aspect ratio only", physChunk(5669, 5669, 0), {200, 100}},
        {"bad checksum", physChunk(5669, 5669, 1, false), {200, 100}},
        {"zero density", physChunk(0, 0, 1), {200, 100}},
        {"absurd density", physChunk(0xffffffffu, 0xffffffffu, 1), {200, 100}},
    };
    QTemporaryDir dir;
    int index = 0;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("picture-%1.png").arg(index++));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngWithPhys(200, 100, c.chunk));
        file.close();
        const PictureReadResult r = PictureReader::readFile(path);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.message.toStdString();
        EXPECT_EQ(r.picture.pixelsWide(), 200) << c.name;
        EXPECT_EQ(r.picture.pixelsHigh(), 100) << c.name;
        EXPECT_EQ(r.picture.pointSize(), c.points) << c.name;
    }
}

TEST(PictureReader, QtAloneWouldTakeAPngWithoutPhysFor96Dpi)
{
    // Why we read the chunks ourselves: Qt reports its default density, not "none".
    const QByteArray png = pngWithPhys(10, 10, {});
    EXPECT_EQ(QImage::fromData(png).dotsPerMeterX(), 3780);
    EXPECT_EQ(PictureReader::readData(png).picture.pointSize(), Size(10, 10));
}

struct JpegCase {
    const char* name;
    QByteArray bytes;
    Size points; // of a 300 × 150 pixel picture
};

TEST(PictureReader, JpegPointSizeFollowsJfifAndExif)
{
    QByteArray aspectOnly = jpeg(300, 150, 144);
    aspectOnly[2 + 2 + 2 + 5 + 2] = 0; // JFIF units: 0
    QByteArray perCentimetre = jpeg(300, 150, 72);
    perCentimetre[2 + 2 + 2 + 5 + 2] = 2;
    perCentimetre[2 + 2 + 2 + 5 + 3] = 0; // X density 50 dots/cm = 127 dpi
    perCentimetre[2 + 2 + 2 + 5 + 4] = 50;
    perCentimetre[2 + 2 + 2 + 5 + 5] = 0; // Y likewise
    perCentimetre[2 + 2 + 2 + 5 + 6] = 50;
    const JpegCase cases[] = {
        {"JFIF 72 dpi", jpeg(300, 150, 72), {300, 150}},
        {"JFIF 144 dpi", jpeg(300, 150, 144), {150, 75}},
        {"JFIF aspect ratio only", aspectOnly, {300, 150}},
        {"JFIF dots per cm", perCentimetre, {300 * 72 / 127.0, 150 * 72 / 127.0}},
        {"EXIF 144 over JFIF 72", jpeg(300, 150, 72, app1Exif(144, 1, 144, 1, 2)), {150, 75}},
        {"EXIF per cm",
         jpeg(300, 150, 72, app1Exif(508, 10, 508, 10, 3)),
         {300 * 72 / 129.032, 150 * 72 / 129.032}},
        {"EXIF zero denominator", jpeg(300, 150, 144, app1Exif(144, 0, 144, 0, 2)), {150, 75}},
        {"EXIF without unit", jpeg(300, 150, 144, app1Exif(72, 1, 72, 1, 1)), {150, 75}},
    };
    for (const auto& c : cases) {
        const PictureReadResult r = PictureReader::readData(c.bytes);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.message.toStdString();
        EXPECT_NEAR(r.picture.pointSize().width, c.points.width, 1e-9) << c.name;
        EXPECT_NEAR(r.picture.pointSize().height, c.points.height, 1e-9) << c.name;
    }
}

TEST(PictureReader, ReportsUnreadableInput)
{
    QTemporaryDir dir;
    EXPECT_EQ(PictureReader::readFile(dir.filePath("missing.png")).error,
              PictureReadError::CannotOpen);
    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some words, not a picture");
    text.close();
    const PictureReadResult r = PictureReader::readFile(text.fileName());
    EXPECT_EQ(r.error, PictureReadError::NotAPicture);
    EXPECT_TRUE(r.picture.isNull());
    EXPECT_EQ(PictureReader::readData({}).error, PictureReadError::NotAPicture);
}

namespace {

// A PNG whose header claims w × h pixels (its one row of data is far too little for that).
QByteArray pngClaiming(quint32 w, quint32 h)
{
    return test::withClaimedSize(pngWithPhys(1, 1, {}), w, h);
}

// A JPEG whose frame header claims w × h pixels.
QByteArray jpegClaiming(quint16 w, quint16 h)
{
    QByteArray bytes = jpeg(8, 8, 72);
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    qToBigEndian(h, bytes.data() + sof + 5);
    qToBigEndian(w, bytes.data() + sof + 7);
    return bytes;
}

// A little-endian TIFF of one 8-bit grey strip whose directory claims w × h pixels.
QByteArray tiffClaiming(quint32 w, quint32 h)
{
    const auto u16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        return u16(tag) + u16(type) + u32(1) +
               (type == 3 ? u16(quint16(value)) + u16(0) : u32(value));
    };
    const quint32 dataAt = 8 + 2 + 8 * 12 + 4;
    return QByteArray("II*\0", 4) + u32(8) + u16(8) + entry(256, 4, w) + entry(257, 4, h) +
           entry(258, 3, 8) + entry(259, 3, 1) + entry(262, 3, 1) + entry(273, 4, dataAt) +
           entry(278, 4, h) + entry(279, 4, 16) + u32(0) + QByteArray(16, '\x7f');
}

} // namespace

TEST(PictureReader, RefusesPicturesPastTheBoundFromTheirHeaderBeforeDecoding)
{
    // Each file is a few hundred bytes; decoding any of them would allocate the claimed size.
    // The refusal names the claimed size, which only the header check knows: a decoder that
    // had been tried would have failed on the missing data instead.
    const struct {
        const char* name;
        QByteArray file;
        QSize claimed;
    } cases[] = {
        {"PNG of 16,000 × 16,000", pngClaiming(16000, 16000), {16000, 16000}},
        {"PNG one row past the bound", pngClaiming(15360, 4321), {15360, 4321}},
        {"PNG of 60,000 × 60,000", pngClaiming(60000, 60000), {60000, 60000}},
        {"JPEG of 16,000 × 16,000", jpegClaiming(16000, 16000), {16000, 16000}},
        {"JPEG just past the bound", jpegClaiming(20000, 3318), {20000, 3318}},
        {"TIFF of 16,000 × 16,000", tiffClaiming(16000, 16000), {16000, 16000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.file.size(), 1000);
        const PictureReadResult r = PictureReader::readData(c.file);
        EXPECT_EQ(r.error, PictureReadError::TooLarge);
        EXPECT_TRUE(r.picture.isNull());
        EXPECT_EQ(r.message, QStringLiteral("a picture of %1 × %2 pixels is larger than the 66 "
                                            "million pixels Scrivlet opens")
                                 .arg(c.claimed.width())
                                 .arg(c.claimed.height()));
    }
    // At the bound the header passes; this file then fails for what it is, a header without its
    // pixels.
    const PictureReadResult atBound = PictureReader::readData(pngClaiming(15360, 4320));
    EXPECT_EQ(atBound.error, PictureReadError::NotAPicture);
}

TEST(DensityReader, SurvivesDamagedFiles)
{
    // Every truncation and a run of random byte changes of real files: never a crash or a read
    // out of bounds, and any density found is within the accepted range.
    const QByteArray sources[] = {
        pngWithPhys(20, 10, physChunk(5669, 5669, 1)),
        jpeg(20, 10, 144, app1Exif(144, 1, 144, 1, 2)),
    };
    std::mt19937 random(7);
    const auto check = [](const QByteArray& bytes) {
        if (const auto d = DensityReader::read(bytes)) {
            EXPECT_GE(d->x, 1);
            EXPECT_LE(d->x, 10000);
            EXPECT_GE(d->y, 1);
            EXPECT_LE(d->y, 10000);
        }
        (void)PictureReader::readData(bytes);
    };
    for (const QByteArray& source : sources) {
        for (qsizetype n = 0; n <= source.size(); ++n)
            check(source.left(n));
        for (int round = 0; round < 300; ++round) {
            QByteArray damaged = source;
            for (int k = 0; k < 4; ++k)
                damaged[qsizetype(random() % damaged.size())] = char(random());
            check(damaged);
        }
    }
    // Lengths that point far past the end.
    check(QByteArray("\x89PNG\r\n\x1a\n\xff\xff\xff\xffpHYs", 16));
    check(QByteArray("\xff\xd8\xff\xe1\xff\xff"
                     "Exif\0\0MM\0*\xff\xff\xff\xff",
                     20));
}

TEST(PictureReader, SpecialFilesAnswerAtOnceWithTheReason)
{
    // A path a person opens may name anything. A FIFO held open() until someone wrote to it,
    // and /dev/zero, whose size reads 0, was read for half a gigabyte before being refused.
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.png");
    test::makeFifo(fifo);
    const QString picture = dir.filePath("shot.png");
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngWithPhys(4, 3, {}));
    }
    const auto link = [&](const QString& name, const QString& target) {
        test::makeLink(target, dir.filePath(name));
        return dir.filePath(name);
    };
    const QString folder = dir.filePath("folder.png");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString sparse = dir.filePath("huge.png");
    test::makeSparseFile(sparse, PictureReader::kMaxFileBytes + 1);
    const QString empty = dir.filePath("empty.png");
    test::makeSparseFile(empty, 0);
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    const QString notRegular = QStringLiteral("it is not a regular file");
    const struct {
        const char* what;
        QString path;
        PictureReadError error;
        QString message;
    } cases[] = {
        {"FIFO", fifo, PictureReadError::CannotOpen, notRegular},
        {"link to a FIFO", link("pipe link.png", fifo), PictureReadError::CannotOpen, notRegular},
        {"/dev/zero", QStringLiteral("/dev/zero"), PictureReadError::CannotOpen, notRegular},
        {"link to /dev/zero", link("zero link.png", QStringLiteral("/dev/zero")),
         PictureReadError::CannotOpen, notRegular},
        {"folder", folder, PictureReadError::CannotOpen, notRegular},
        {"past the size bound", sparse, PictureReadError::TooLarge,
         QStringLiteral("it is larger than 512 MiB")},
        {"missing", dir.filePath("missing.png"), PictureReadError::CannotOpen,
         QStringLiteral("it does not exist")},
        {"empty", empty, PictureReadError::NotAPicture, {}},
        // The person's own choice of path: a link to a picture is that picture.
        {"link to a picture", link("picture link.png", picture), PictureReadError::None, {}},
        {"picture", picture, PictureReadError::None, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto answer =
            test::answerWithin(10s, {fifo}, [&] { return PictureReader::readFile(c.path); });
        EXPECT_TRUE(answer.inTime) << "the read must not wait or go on for ever";
        EXPECT_EQ(int(answer.value.error), int(c.error)) << answer.value.message.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(answer.value.message.toStdString(), c.message.toStdString());
        }
        EXPECT_EQ(answer.value.picture.isNull(), c.error != PictureReadError::None);
    }
}
