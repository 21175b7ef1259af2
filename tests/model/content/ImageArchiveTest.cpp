// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/content/ImageArchive.h"
#include "model/content/Image.h"
#include "platform/base/concurrency/WorkerPool.h"
#include "platform/formats/archive/ArchiveArray.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedEncodable.h"
#include "platform/formats/image/DensityReader.h"
#include "platform/formats/image/PictureReader.h"
#include "platform/formats/plist/PlistNodes.h"
#include "support/ArchivePatching.h"

#include <plist/plist.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>

using namespace scrivlet;
using scrivlet::test::patchFloat;

namespace {

// Drops the pixelation jobs: these tests look at the picture, not its pixelated copy.
class IdlePool : public WorkerPool {
public:
    // start ignores its task, so no job handed to this pool ever runs.
    void start(QObject*, Task) override {}
};

IdlePool& pool()
{
    // A function-local static, so one pool serves every test and outlives every Image that refers
    // to it.
    static IdlePool p;
    return p;
}

// w × h pixels at `ratio` pixels per point, every pixel different and some of them partly
// transparent, so a lost, shifted or re-premultiplied pixel shows.
Picture distinctPicture(int w, int h, double ratio)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y,
                                QColor(x * 37 % 256, y * 53 % 256, (x + y) * 11 % 256,
                                       (x + y) % 3 == 0 ? 128 : 255));
    // The point size is the pixel size divided by `ratio`: 6 × 4 pixels at 2 give 3 × 2 points,
    // the NSSize checked further down.
    return Picture::fromPixels(image, ratio);
}

// The same pixels whatever format each side is held in.
bool samePixels(const QImage& a, const QImage& b)
{
    // QImage equality also compares formats, so both sides are converted to one unpremultiplied
    // format first.
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// On failure the error is reported and an empty array is returned. The test then goes on and fails
// again when it decodes.
QByteArray archived(const Image& image)
{
    QString error;
    const auto bytes = ImageArchive::archive(image, &error);
    EXPECT_TRUE(bytes) << error.toStdString();
    return bytes.value_or(QByteArray());
}

ImageArchive::Decoded unarchived(const QByteArray& bytes)
{
    auto d = ImageArchive::unarchive(bytes, &pool());
    // Every decode must yield exactly one of an image and an error message, never both and never
    // neither.
    EXPECT_EQ(d.image == nullptr, !d.error.isEmpty());
    return d;
}

// Round trips ---------------------------------------------------------------------------------

struct RoundTripCase {
    const char* name;
    int pixelsWide;
    int pixelsHigh;
    double pixelsPerPoint;
    std::optional<double> scaleTo; // through setScale, which resizes the picture
    bool hasShadow;
    std::optional<double> ppi; // set after making the Image
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImageArchiveRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ImageArchiveRoundTrip, ReadsBackWhatWasWritten)
{
    const RoundTripCase& c = GetParam();
    // The options are applied in a fixed order: scale first, then shadow, then PPI, so a stated
    // PPI is set after any resize.
    Image image(distinctPicture(c.pixelsWide, c.pixelsHigh, c.pixelsPerPoint), &pool());
    if (c.scaleTo)
        image.setScale(*c.scaleTo);
    image.setHasShadow(c.hasShadow);
    if (c.ppi)
        image.setPPI(*c.ppi);

    // The full cycle, Image to bytes to a new Image, with the decoded one checked against the
    // original's own getters.
    const auto d = unarchived(archived(image));
    ASSERT_TRUE(d.image) << d.error.toStdString();
    EXPECT_TRUE(samePixels(d.image->image().pixels(), image.image().pixels()));
    EXPECT_EQ(d.image->image().pointSize(), image.image().pointSize());
    EXPECT_EQ(d.image->PPI(), image.PPI());
    EXPECT_EQ(d.image->scale(), image.scale());
    EXPECT_EQ(d.image->hasShadow(), c.hasShadow);
}

// Plain and DoubleDensity give 9 × 5 and 5 × 3 points. OddScale takes 29 % of 7 × 3 points, a size
// that is not whole. PpiNoFloatHolds uses 72 × 1.1 ≈ 79.2, which no float holds exactly, so the
// exact PPI comparison fails if the value is narrowed to a float on the way.
const RoundTripCase roundTripCases[] = {
    {"Plain", 9, 5, 1, std::nullopt, false, std::nullopt},
    {"DoubleDensity", 10, 6, 2, std::nullopt, false, std::nullopt},
    // 50 % of a 2x capture: 4 pixels per point, a point size no PNG density states exactly.
    {"HalvedDoubleDensity", 10, 6, 2, 50.0, false, std::nullopt},
    {"OddScale", 7, 3, 1, 29.0, false, std::nullopt},
    {"Shadow", 4, 4, 1, std::nullopt, true, std::nullopt},
    {"PpiNoFloatHolds", 4, 4, 1, std::nullopt, false, 72 * 1.1},
};

// Each instance is named after its case, so a failure reads as
// Pictures/ImageArchiveRoundTrip.ReadsBackWhatWasWritten/Shadow.
INSTANTIATE_TEST_SUITE_P(Pictures, ImageArchiveRoundTrip, ::testing::ValuesIn(roundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageArchive, ImageWithoutAPictureIsNotWritten)
{
    // A default Picture has no pixels. Archiving it must fail, with an error that says so.
    Image empty(Picture(), &pool());
    QString error;
    EXPECT_FALSE(ImageArchive::archive(empty, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no picture"))) << error.toStdString();
}

// The bytes --------------------------------------------------------------------------------

// The list behind an archive, read with libplist alone.
struct RawArchive {
    // Owns the whole parsed tree and frees it with plist_free. `objects` is a pointer into that
    // tree and is valid only while `list` holds it.
    std::unique_ptr<void, void (*)(plist_t)> list{nullptr, plist_free};
    plist_t objects = nullptr;

    // Keyed archives store each object once in $objects and refer to it by UID, so resolving a
    // reference means indexing that array with the UID's value.
    plist_t object(plist_t reference) const
    {
        uint64_t uid = 0;
        EXPECT_EQ(plist_get_node_type(reference), PLIST_UID);
        plist_get_uid_val(reference, &uid);
        return plist_array_get_item(objects, uint32_t(uid));
    }
    plist_t member(plist_t object, const char* key) const
    {
        return this->object(plist_dict_get_item(object, key));
    }
    static QString string(plist_t node)
    {
        char* s = nullptr;
        plist_get_string_val(node, &s);
        const QString out = QString::fromUtf8(s);
        std::free(s);
        return out;
    }
    // Follows the object's $class reference to its class record and returns the $classes names,
    // most derived first: for the root, Image then NSObject.
    QStringList classChain(plist_t object) const
    {
        const plist_t classes = plist_dict_get_item(member(object, "$class"), "$classes");
        QStringList chain;
        for (uint32_t i = 0; i < plist_array_get_size(classes); ++i)
            chain.append(string(plist_array_get_item(classes, i)));
        return chain;
    }
    static QStringList keys(plist_t dict)
    {
        QStringList out;
        for (const auto& entry : PlistNodes::dictItems(dict))
            out.append(QString::fromUtf8(entry.key));
        // Sorted, so the comparisons do not depend on the order in which the dictionary stores its
        // keys.
        out.sort();
        return out;
    }
};

// Three pictures come from one PNG file. The first two keep the file, so its own text chunk
// survives into the archive. The third holds only a copy of the pixels, so the archive must encode
// a fresh PNG without that chunk.
TEST(ImageArchive, APictureAsReadFromAPngIsStoredAsThatFileAndAChangedOneIsEncoded)
{
    // A file with a chunk of its own, which no encoding of ours writes, and a density that is
    // not the picture's once it is shown at another size.
    QImage pixels = distinctPicture(40, 30, 1).pixels();
    pixels.setText(QStringLiteral("Comment"), QStringLiteral("kept as read"));
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "png").write(pixels));
    // Reading through PictureReader lets the Picture keep the file it came from, which a Picture
    // built from pixels does not.
    const PictureReadResult read = PictureReader::readData(file);
    ASSERT_TRUE(read.ok()) << read.message.toStdString();

    struct Case {
        const char* name = nullptr;
        Picture picture;
        bool storedAsRead = false;
    };
    const Case cases[] = {
        {"as read", read.picture, true},
        {"shown at half its size", read.picture.withPointSize(Size(20, 15)), true},
        {"with its pixels copied into a new picture",
         Picture(read.picture.pixels().copy(), read.picture.pointSize()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image(c.picture, &pool());
        const QByteArray bytes = archived(image);
        // The text chunk's contents are the witness for whether the original file was stored or a
        // new one was encoded.
        EXPECT_EQ(bytes.contains("kept as read"), c.storedAsRead);
        const auto back = unarchived(bytes);
        ASSERT_TRUE(back.image) << back.error.toStdString();
        EXPECT_TRUE(samePixels(back.image->image().pixels(), pixels));
        EXPECT_EQ(back.image->image().pointSize(), c.picture.pointSize());
        // The stored file states the picture's density, whatever the file it came from said.
        const QByteArray png = back.image->image().encodedPng();
        ASSERT_FALSE(png.isEmpty());
        const auto density = DensityReader::read(png);
        ASSERT_TRUE(density);
        // As read, 40 pixels over 40 points gives 72 dpi. Shown at 20 × 15 points it gives 2
        // pixels per point, so 144.
        EXPECT_NEAR(density->x, 72 * c.picture.pixelsPerPointX(), 0.05);
        EXPECT_NEAR(density->y, 72 * c.picture.pixelsPerPointY(), 0.05);
    }
}

TEST(ImageArchive, BytesHaveThePlatformImageStructure)
{
    Image image(distinctPicture(6, 4, 2), &pool());
    image.setHasShadow(true);
    const QByteArray bytes = archived(image);

    RawArchive raw;
    plist_t list = nullptr;
    // Parsed with libplist alone rather than the program's reader, so the test checks the
    // structure of the bytes and not just that the two halves agree.
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &list);
    ASSERT_NE(list, nullptr);
    raw.list.reset(list);
    raw.objects = plist_dict_get_item(list, "$objects");
    // $top's "root" entry is a UID reference to the archived Image object.
    const plist_t root = raw.member(plist_dict_get_item(list, "$top"), "root");

    EXPECT_EQ(raw.classChain(root), QStringList({"Image", "NSObject"}));
    EXPECT_EQ(RawArchive::keys(root),
              QStringList({"$class", "PPI", "hasShadow", "image", "scale"}));
    uint8_t shadow = 0;
    plist_get_bool_val(plist_dict_get_item(root, "hasShadow"), &shadow);
    EXPECT_TRUE(shadow);
    const plist_t scale = raw.member(root, "scale");
    ASSERT_EQ(plist_get_node_type(scale), PLIST_UINT); // a whole scale is an integer
    uint64_t scaleValue = 0;
    plist_get_uint_val(scale, &scaleValue);
    // 100 is the whole size, the value a scale reads as when it is missing.
    EXPECT_EQ(scaleValue, 100u);
    const plist_t ppi = plist_dict_get_item(root, "PPI");
    ASSERT_EQ(plist_get_node_type(ppi), PLIST_REAL);
    double ppiValue = 0;
    plist_get_real_val(ppi, &ppiValue);
    // 2 pixels per point at 72 points per inch gives 144.
    EXPECT_EQ(ppiValue, 144);

    const plist_t picture = raw.member(root, "image");
    EXPECT_EQ(raw.classChain(picture), QStringList({"NSImage", "NSObject"}));
    EXPECT_EQ(RawArchive::keys(picture), QStringList({"$class", "NSReps", "NSSize"}));
    // 6 × 4 pixels at 2 pixels per point is 3 × 2 points, written as a "{w, h}" string.
    EXPECT_EQ(RawArchive::string(raw.member(picture, "NSSize")), "{3, 2}");

    const plist_t reps = raw.member(picture, "NSReps");
    // Only the first class name is checked, so an array class with a different superclass chain
    // still passes.
    EXPECT_EQ(raw.classChain(reps).value(0), "NSArray");
    const plist_t repList = plist_dict_get_item(reps, "NS.objects");
    ASSERT_EQ(plist_array_get_size(repList), 1u);
    // Each representation is itself a two-element array: a kind number and then the bitmap object.
    const plist_t entry = raw.object(plist_array_get_item(repList, 0));
    const plist_t parts = plist_dict_get_item(entry, "NS.objects");
    ASSERT_EQ(plist_array_get_size(parts), 2u);
    uint64_t kind = 99;
    plist_get_uint_val(raw.object(plist_array_get_item(parts, 0)), &kind);
    // Kind 0 is the one the reader accepts. Kind 1 is turned down with "no bitmap" in the hostile
    // cases.
    EXPECT_EQ(kind, 0u);

    const plist_t bitmap = raw.object(plist_array_get_item(parts, 1));
    EXPECT_EQ(raw.classChain(bitmap), QStringList({"NSBitmapImageRep", "NSImageRep", "NSObject"}));
    // The key says TIFF, but the data it carries is a PNG, as the signature check below shows.
    const plist_t dataNode = raw.member(bitmap, "NSTIFFRepresentation");
    ASSERT_EQ(plist_get_node_type(dataNode), PLIST_DATA);
    char* data = nullptr;
    uint64_t length = 0;
    plist_get_data_val(dataNode, &data, &length);
    const QByteArray png(data, qsizetype(length));
    std::free(data);
    // The fixed eight-byte PNG file signature.
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    // The density goes with the bitmap: 2 pixels per point is 144 dpi, to the precision of
    // whole pixels per metre.
    const auto density = DensityReader::readPng(png);
    ASSERT_TRUE(density);
    EXPECT_NEAR(density->x, 144, 0.01);
    EXPECT_NEAR(density->y, 144, 0.01);
    // Decoding the PNG straight with Qt must give the Image's pixels, with nothing added in the
    // archive layer.
    EXPECT_TRUE(samePixels(QImage::fromData(png, "png"), image.image().pixels()));
}

// Archives that are not ours ---------------------------------------------------------------

// A coded object whose keys a test writes by hand.
class HandWritten final : public KeyedEncodable {
public:
    // Encodes whatever the callback writes, under any class name and superclass chain, so a test
    // can make archives that archiving an Image never produces.
    HandWritten(QString name, QStringList superclasses, std::function<void(KeyedArchiver&)> encode)
        : m_class{std::move(name), std::move(superclasses)}, m_encode(std::move(encode))
    {
    }
    ArchiveClass archiveClass() const override { return m_class; }
    void encode(KeyedArchiver& archiver) const override { m_encode(archiver); }

private:
    ArchiveClass m_class;
    std::function<void(KeyedArchiver&)> m_encode;
};

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "png").write(image));
    return bytes;
}

QImage smallPixels()
{
    return distinctPicture(4, 2, 1).pixels();
}

// A float that a built archive holds only as its PPI, so patchFloat can find it and swap in a
// value such as NaN or infinity.
constexpr float kMarker = 1234.5f;

// The parts of an image archive, each of which a case can spoil.
struct Parts {
    // The defaults make a readable archive: a 4 × 2 PNG over 4 × 2 points, representation kind 0,
    // a shadow, scale 100 and PPI 72. Each case changes one part.
    QByteArray bitmap = pngOf(smallPixels());
    std::optional<QString> size = QStringLiteral("{4, 2}");
    qint64 representationKind = 0;
    bool hasRepresentation = true;
    bool hasPicture = true;
    QString rootClass = QStringLiteral("Image");
    QString pictureClass = QStringLiteral("NSImage");
    std::function<void(KeyedArchiver&)> imageKeys = [](KeyedArchiver& a) {
        a.encodeBool(QStringLiteral("hasShadow"), true);
        a.encodeNumber(QStringLiteral("scale"), qint64(100));
        a.encodeFloat(QStringLiteral("PPI"), 72);
    };
};

QByteArray build(const Parts& p)
{
    // The three coders capture `p` and each other by reference. They are locals that must stay
    // alive until archiveRoot returns, which they do because the archive is built inside this
    // function.
    const HandWritten bitmap(
        QStringLiteral("NSBitmapImageRep"), {"NSImageRep", "NSObject"},
        [&](KeyedArchiver& a) { a.encodeData(QStringLiteral("NSTIFFRepresentation"), p.bitmap); });
    const HandWritten picture(p.pictureClass, {"NSObject"}, [&](KeyedArchiver& a) {
        ArchiveArray reps;
        // With no representation, an empty NSReps array is still written, so the reader sees the
        // key but finds no bitmap in it.
        if (p.hasRepresentation)
            reps.appendArray(
                ArchiveArray().appendNumber(p.representationKind).appendObject(bitmap));
        a.encodeArray(QStringLiteral("NSReps"), reps);
        if (p.size)
            a.encodeString(QStringLiteral("NSSize"), *p.size);
    });
    const HandWritten image(p.rootClass, {"NSObject"}, [&](KeyedArchiver& a) {
        if (p.hasPicture)
            a.encodeObject(QStringLiteral("image"), picture);
        // Runs after "image" is written, so a case can replace or drop the other keys without
        // touching the picture.
        p.imageKeys(a);
    });
    QString error;
    const auto bytes = KeyedArchiver::archiveRoot(image, &error);
    EXPECT_TRUE(bytes) << error.toStdString();
    return bytes.value_or(QByteArray());
}

// Starts from the readable defaults and applies exactly one change.
template <typename F> QByteArray built(F change)
{
    Parts p;
    change(p);
    return build(p);
}

QByteArray withPpi(float ppi)
{
    return patchFloat(built([](Parts& p) {
                          p.imageKeys = [](KeyedArchiver& a) {
                              a.encodeFloat(QStringLiteral("PPI"), kMarker);
                          };
                      }),
                      kMarker, ppi);
}

struct HostileCase {
    const char* name;
    QByteArray bytes;
    const char* reason; // a part of the reason given
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<HostileCase> hostileCases()
{
    // Shared by TruncatedPng, which keeps only the first half of its bytes.
    const QByteArray png = pngOf(smallPixels());
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    return {
        {"MissingPicture", built([](Parts& p) { p.hasPicture = false; }), "no picture"},
        {"PictureOfAnotherClass",
         built([](Parts& p) { p.pictureClass = QStringLiteral("NSColor"); }), "NSColor"},
        {"RootOfAnotherClass", built([](Parts& p) { p.rootClass = QStringLiteral("Text"); }),
         "Text"},
        {"NoRepresentation", built([](Parts& p) { p.hasRepresentation = false; }), "no bitmap"},
        {"RepresentationReferringToAFile", built([](Parts& p) { p.representationKind = 1; }),
         "no bitmap"},
        {"BitmapOfAnotherFormat",
         built([](Parts& p) { p.bitmap = QByteArrayLiteral("GIF89a junk"); }),
         "neither PNG nor TIFF"},
        {"TruncatedPng", built([&](Parts& p) { p.bitmap = png.left(png.size() / 2); }),
         "cannot be decoded"},
        {"NaNPpi", withPpi(nan), "\"PPI\""},
        {"InfinitePpi", withPpi(std::numeric_limits<float>::infinity()), "\"PPI\""},
        {"ZeroPpi", withPpi(0), "\"PPI\""},
        {"AbsurdPpi", withPpi(72000), "\"PPI\""},
        {"AbsurdSize", built([](Parts& p) { p.size = QStringLiteral("{1e9, 2}"); }), "not usable"},
        // With no PPI stored, the PPI the picture gives is held to the same range: 4 pixels
        // over a thousandth of a point would be 288,000.
        {"AbsurdPpiFromSizeWithoutStoredPpi", built([](Parts& p) {
             p.size = QStringLiteral("{0.001, 0.001}");
             p.imageKeys = [](KeyedArchiver&) {};
         }),
         "PPI"},
        {"ZeroSize", built([](Parts& p) { p.size = QStringLiteral("{0, 2}"); }), "not usable"},
        {"NegativeSize", built([](Parts& p) { p.size = QStringLiteral("{4, -2}"); }), "not usable"},
        {"SizeThatIsNoSize", built([](Parts& p) { p.size = QStringLiteral("{nan, 2}"); }),
         "not a size"},
        {"ScaleThatIsNoNumber", built([](Parts& p) {
             p.imageKeys = [](KeyedArchiver& a) {
                 a.encodeString(QStringLiteral("scale"), QStringLiteral("100"));
             };
         }),
         "\"scale\""},
        {"AbsurdScale", built([](Parts& p) {
             // 1e12 is passed as a double, so it is a number the reader can parse but not one in
             // the range it accepts.
             p.imageKeys = [](KeyedArchiver& a) { a.encodeNumber(QStringLiteral("scale"), 1e12); };
         }),
         "\"scale\""},
        {"NotAnArchive", QByteArrayLiteral("bplist00 not really"), ""},
    };
}

class ImageArchiveHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(ImageArchiveHostile, FailsWithAReason)
{
    // Each case must fail with an error that contains the case's reason fragment, besides the
    // image-or-error check made by unarchived.
    const auto d = unarchived(GetParam().bytes);
    EXPECT_FALSE(d.image);
    EXPECT_FALSE(d.error.isEmpty());
    EXPECT_TRUE(d.error.contains(QString::fromUtf8(GetParam().reason))) << d.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Archives, ImageArchiveHostile, ::testing::ValuesIn(hostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What a missing or odd value reads as, where it does not make the Image unreadable.
struct LenientCase {
    const char* name;
    std::function<void(KeyedArchiver&)> imageKeys;
    double scale;
    double ppi;
    bool hasShadow;
};

// A zero or negative scale reads as 100, as a missing one does, while a fractional scale and PPI
// come back exactly. A missing hasShadow reads as false.
TEST(ImageArchiveLenient, MissingOrUnusableScaleReadsAsWholeSize)
{
    const LenientCase cases[] = {
        {"nothing stored", [](KeyedArchiver&) {}, 100, 72, false},
        {"zero scale", [](KeyedArchiver& a) { a.encodeNumber(QStringLiteral("scale"), qint64(0)); },
         100, 72, false},
        {"negative scale", [](KeyedArchiver& a) { a.encodeNumber(QStringLiteral("scale"), -50.0); },
         100, 72, false},
        {"fractional scale and PPI",
         [](KeyedArchiver& a) {
             a.encodeBool(QStringLiteral("hasShadow"), true);
             a.encodeNumber(QStringLiteral("scale"), 33.5);
             a.encodeDouble(QStringLiteral("PPI"), 300.25);
         },
         33.5, 300.25, true},
    };
    for (const LenientCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the Image's own keys change. The picture, its 4 × 2 pixels and its {4, 2} size stay
        // at the defaults.
        const auto d = unarchived(built([&](Parts& p) { p.imageKeys = c.imageKeys; }));
        ASSERT_TRUE(d.image) << d.error.toStdString();
        EXPECT_EQ(d.image->scale(), c.scale);
        // Without a stored PPI the picture's own (4 pixels over 4 points) stands.
        EXPECT_EQ(d.image->PPI(), c.ppi);
        EXPECT_EQ(d.image->hasShadow(), c.hasShadow);
        EXPECT_TRUE(samePixels(d.image->image().pixels(), smallPixels()));
    }
}

TEST(ImageArchiveLenient, WithoutAStoredSizeTheBitmapDensityGivesIt)
{
    QImage pixels = smallPixels();
    pixels.setDotsPerMeterX(5669); // 144 dpi, as near as whole pixels per metre come
    pixels.setDotsPerMeterY(5669);
    const auto d = unarchived(built([&](Parts& p) {
        p.bitmap = pngOf(pixels);
        // With NSSize absent, the point size must come from the PNG's density.
        p.size.reset();
    }));
    ASSERT_TRUE(d.image) << d.error.toStdString();
    // 4 × 2 pixels at about 2 pixels per point gives 2 × 1 points. The tolerance allows for 5669
    // not being exactly 144 dpi.
    EXPECT_NEAR(d.image->image().pointSize().width, 2, 0.001);
    EXPECT_NEAR(d.image->image().pointSize().height, 1, 0.001);
}

TEST(ImageArchiveLenient, TiffBitmapReadsWhereQtCanReadTiff)
{
    // Reading and writing support are checked separately. With a writer but no reader, a real TIFF
    // is written and must be rejected with an error that names TIFF.
    const bool canRead = QImageReader::supportedImageFormats().contains("tiff");
    QByteArray tiff;
    if (QImageWriter::supportedImageFormats().contains("tiff")) {
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, "tiff").write(smallPixels()));
    } else {
        // Only the header counts when there is no TIFF reader.
        tiff = QByteArrayLiteral("II*\0\x08\0\0\0");
    }
    const auto d = unarchived(built([&](Parts& p) { p.bitmap = tiff; }));
    // Where Qt reads TIFF, the pixels must match the ones written. Otherwise the failure must name
    // the format.
    if (canRead) {
        ASSERT_TRUE(d.image) << d.error.toStdString();
        EXPECT_TRUE(samePixels(d.image->image().pixels(), smallPixels()));
    } else {
        EXPECT_FALSE(d.image);
        EXPECT_TRUE(d.error.contains(QStringLiteral("TIFF"))) << d.error.toStdString();
    }
}

} // namespace
