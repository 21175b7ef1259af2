// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/PixelDensityMetadata.h"

#include "platform/formats/media/MovieReader.h"
#include "platform/formats/plist/PropertyList.h"
#include "support/TestMovie.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

using namespace scrivlet;
using test::TestMovieSpec;
using Level = PixelDensityMetadata::Level;

namespace {

// The fields are width and height in points, then in pixels, as the Complete case shows: 32×24
// points over 64×48 pixels, twice in each direction, matching the test movie's size.
const PixelDensity kRetina{32, 24, 64, 48};

class PixelDensityMetadataTest : public ::testing::Test {
protected:
    void SetUp() override { test::quietFfmpeg(); }

    QString make(const TestMovieSpec& spec = {}, const QString& name = QStringLiteral("movie.mov"))
    {
        const QString path = m_dir.filePath(name);
        const QString failure = test::writeTestMovie(path, spec);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        return path;
    }
    // Returns an empty array when the file cannot be opened.
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Rewrites the whole file. An ASSERT failure here ends only this helper, not the calling test.
    static void replace(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Returns nullopt both when there is no item and when reading fails; the EXPECT is what tells
    // the two apart.
    static std::optional<PixelDensity> readOk(const QString& path, Level level)
    {
        auto density = PixelDensityMetadata::read(path, level);
        EXPECT_TRUE(density.ok()) << density.error().toStdString();
        return density ? density.value() : std::nullopt;
    }

    // Every frame still decodes to its colour: the chunk offsets point at the media data.
    static void expectPlaysAsMade(const QString& path, const TestMovieSpec& spec, int tolerance = 0)
    {
        auto reader = MovieReader::open(path);
        ASSERT_TRUE(reader.ok()) << reader.error().toStdString();
        EXPECT_NEAR(reader.value()->duration(), spec.seconds(), 0.11);
        // Steps one frame at a time, 0, 0.1 and so on, up to the length the spec describes. It
        // checks two opposite corners, so a frame decoded from misplaced data shows even if its
        // centre looks right.
        for (double t = 0; t < spec.seconds(); t += 1.0 / spec.fps) {
            auto frame = reader.value()->frameAt(t);
            ASSERT_TRUE(frame.ok()) << t << ": " << frame.error().toStdString();
            for (QPoint p : {QPoint(0, 0), QPoint(63, 47)})
                EXPECT_TRUE(
                    test::sameColour(frame.value().pixelColor(p), spec.colourAt(t), tolerance))
                    << t << ": " << frame.value().pixelColor(p).name().toStdString();
        }
    }

    QTemporaryDir m_dir;
};

} // namespace

// ---- Round trip ----

struct Layout {
    const char* name;
    // The extension selects the container, .mov or .mp4.
    const char* file;
    const char* movflags;
    const char* encoder; // mp4 takes no QuickTime codec, so a lossy one
    int tolerance;
};

void PrintTo(const Layout& c, std::ostream* os)
{
    *os << c.name;
}

class PixelDensityRoundTripTest : public PixelDensityMetadataTest,
                                  public ::testing::WithParamInterface<Layout> {};

TEST_P(PixelDensityRoundTripTest, WritesBothLevelsAndTheMovieStillPlays)
{
    TestMovieSpec spec;
    spec.movflags = GetParam().movflags;
    spec.encoder = GetParam().encoder;
    const QString path = make(spec, QString::fromLatin1(GetParam().file));
    // A freshly written movie reads as having no item at either level, which is a success with
    // nothing, not an error.
    ASSERT_EQ(readOk(path, Level::Track), std::nullopt);
    ASSERT_EQ(readOk(path, Level::Movie), std::nullopt);
    const qsizetype sizeBefore = contents(path).size();

    // A single write stores the item at both levels, track and movie.
    const auto written = PixelDensityMetadata::write(path, kRetina);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();

    EXPECT_EQ(readOk(path, Level::Track), kRetina);
    EXPECT_EQ(readOk(path, Level::Movie), kRetina);
    // The file must grow, since the item is added rather than squeezed into existing space.
    EXPECT_GT(contents(path).size(), sizeBefore);
    // In the faststart layouts the movie box lies before the media data, so growing it moves the
    // media that playback must still find.
    expectPlaysAsMade(path, spec, GetParam().tolerance);
}

TEST_P(PixelDensityRoundTripTest, WritingAgainReplacesTheItem)
{
    TestMovieSpec spec;
    spec.movflags = GetParam().movflags;
    spec.encoder = GetParam().encoder;
    const QString path = make(spec, QString::fromLatin1(GetParam().file));
    ASSERT_TRUE(PixelDensityMetadata::write(path, kRetina).ok());
    const PixelDensity second{64, 48, 64, 48};
    ASSERT_TRUE(PixelDensityMetadata::write(path, second).ok());

    EXPECT_EQ(readOk(path, Level::Track), second);
    EXPECT_EQ(readOk(path, Level::Movie), second);
    // One key at each level, not one per write.
    EXPECT_EQ(contents(path).count(PixelDensityMetadata::kKey), 2);
    expectPlaysAsMade(path, spec, GetParam().tolerance);
}

// Each Layout is a container and box order, with the encoder and colour tolerance it needs.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PixelDensityRoundTripTest,
    ::testing::Values(Layout{"MovMoovLast", "movie.mov", "", "qtrle", 0},
                      Layout{"MovMoovFirst", "movie.mov", "faststart", "qtrle", 0},
                      Layout{"Mp4MoovFirst", "movie.mp4", "faststart", "mpeg4", 12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PixelDensityMetadataTest, KeepsTheOtherItemsOfAnExistingMetadataBox)
{
    TestMovieSpec spec;
    // use_metadata_tags makes the muxer write a metadata box holding the title, so write must add
    // its item to that box without dropping the title.
    spec.movflags = "use_metadata_tags+faststart";
    spec.title = QStringLiteral("Höhenflug");
    const QString path = make(spec);
    ASSERT_TRUE(PixelDensityMetadata::write(path, kRetina).ok());
    EXPECT_EQ(readOk(path, Level::Movie), kRetina);
    EXPECT_EQ(readOk(path, Level::Track), kRetina);

    // The title is read back through libavformat directly, apart from PixelDensityMetadata's own
    // parsing. A negative return is an error.
    AVFormatContext* format = nullptr;
    ASSERT_GE(avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr),
              0);
    const AVDictionaryEntry* title = av_dict_get(format->metadata, "title", nullptr, 0);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(QString::fromUtf8(title->value), spec.title);
    // Frees the context that avformat_open_input allocated.
    avformat_close_input(&format);
    expectPlaysAsMade(path, spec);
}

TEST_F(PixelDensityMetadataTest, FragmentedMoviesAreRefusedAndLeftAsTheyWere)
{
    TestMovieSpec spec;
    // These flags make a fragmented movie, which write must refuse.
    spec.movflags = "frag_keyframe+empty_moov";
    const QString path = make(spec);
    const QByteArray before = contents(path);
    const auto written = PixelDensityMetadata::write(path, kRetina);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), QStringLiteral("Metadata cannot be added to a fragmented movie."));
    // A refused write leaves the file byte for byte as it was.
    EXPECT_EQ(contents(path), before);
}

// ---- The value ----

struct ValueCase {
    const char* name;
    // The raw bytes stored as the item.
    QByteArray value;
    std::optional<PixelDensity> expected; // nullopt: an error naming `problem`
    // A substring the error must contain when expected is nullopt.
    const char* problem;
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class PixelDensityValueTest : public PixelDensityMetadataTest,
                              public ::testing::WithParamInterface<ValueCase> {};

// Returns an empty array if serialising fails, which then reads like the Empty case.
QByteArray plist(const Value::Map& map)
{
    return PropertyList::writeBinary(map).value_or(QByteArray());
}

TEST_P(PixelDensityValueTest, ReadsTheStoredDictionaryOrSaysWhatIsWrong)
{
    const QString path = make();
    // writeItem accepts any bytes, even ones that are not a property list. readItem must hand them
    // back unchanged, so read is tested on exactly these bytes.
    ASSERT_TRUE(PixelDensityMetadata::writeItem(path, GetParam().value).ok());
    EXPECT_EQ(PixelDensityMetadata::readItem(path, Level::Track).value(), GetParam().value);

    const auto density = PixelDensityMetadata::read(path, Level::Track);
    if (GetParam().expected) {
        ASSERT_TRUE(density.ok()) << density.error().toStdString();
        EXPECT_EQ(density.value(), GetParam().expected);
    } else {
        ASSERT_FALSE(density.ok());
        EXPECT_TRUE(density.error().contains(QString::fromLatin1(GetParam().problem)))
            << density.error().toStdString();
    }
}

// Reals are truncated, 99.9 becoming 99. Missing pixel sizes read as 0. Missing, zero, negative,
// text or too-large point sizes, and negative pixel sizes, are refused with an error naming the
// key at fault.
INSTANTIATE_TEST_SUITE_P(
    Values, PixelDensityValueTest,
    ::testing::Values(
        ValueCase{"Complete", PixelDensityMetadata::encode({1440, 900, 2880, 1800}),
                  PixelDensity{1440, 900, 2880, 1800}, ""},
        ValueCase{"PointsOnly", plist({{"widthPoints", 10}, {"heightPoints", 20}}),
                  PixelDensity{10, 20, 0, 0}, ""},
        ValueCase{"RealsReadAsIntegers", plist({{"widthPoints", 99.9}, {"heightPoints", 20.0}}),
                  PixelDensity{99, 20, 0, 0}, ""},
        ValueCase{"MissingKeys", plist({{"widthPixels", 64}, {"heightPixels", 48}}), std::nullopt,
                  "widthPoints"},
        ValueCase{"MissingHeight", plist({{"widthPoints", 64}}), std::nullopt, "heightPoints"},
        ValueCase{"ZeroWidth", plist({{"widthPoints", 0}, {"heightPoints", 48}}), std::nullopt,
                  "widthPoints"},
        ValueCase{"NegativeHeight", plist({{"widthPoints", 4}, {"heightPoints", -48}}),
                  std::nullopt, "heightPoints"},
        ValueCase{"Text", plist({{"widthPoints", "64"}, {"heightPoints", 48}}), std::nullopt,
                  "widthPoints"},
        ValueCase{"Huge", plist({{"widthPoints", qint64(1) << 40}, {"heightPoints", 48}}),
                  std::nullopt, "widthPoints"},
        ValueCase{"BadPixels",
                  plist({{"widthPoints", 4}, {"heightPoints", 4}, {"widthPixels", -1}}),
                  std::nullopt, "widthPixels"},
        ValueCase{"NotAPropertyList", QByteArray("widthPoints=64"), std::nullopt, "cannot be read"},
        ValueCase{"Empty", QByteArray(), std::nullopt, "cannot be read"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PixelDensityMetadataTest, AnItemOfAnotherDataTypeIsAnError)
{
    const QString path = make();
    ASSERT_TRUE(PixelDensityMetadata::write(path, kRetina).ok());
    QByteArray bytes = contents(path);
    // The type indicator follows every "data" box type: 0x0000001e becomes UTF-8 text (1).
    const QByteArray typed = QByteArray("data") + QByteArray::fromHex("0000001e");
    // Two matches, one per level, since write stores the item at both.
    ASSERT_EQ(bytes.count(typed), 2);
    // Both occurrences are retagged, so the track-level read meets the wrong type and reports it
    // by number.
    bytes.replace(typed, QByteArray("data") + QByteArray::fromHex("00000001"));
    replace(path, bytes);
    const auto density = PixelDensityMetadata::read(path, Level::Track);
    ASSERT_FALSE(density.ok());
    EXPECT_TRUE(density.error().contains(QStringLiteral("data type 1")))
        << density.error().toStdString();
}

// ---- Hostile boxes ----

struct Damage {
    const char* name;
    // Changes the bytes of a movie that has the item; answers false when it found nothing to do.
    std::function<bool(QByteArray&)> apply;
    // Whether the movie-level item is damaged too (damage inside the track leaves it readable).
    bool movieLevel = true;
};

void PrintTo(const Damage& c, std::ostream* os)
{
    *os << c.name;
}

// The offset of the size field of the box of `type` (its n-th occurrence), or -1.
qsizetype sizeField(const QByteArray& bytes, const char* type, int n = 0)
{
    // Each search starts one byte past the previous hit, so n = 1 finds the second occurrence.
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i)
        at = bytes.indexOf(type, at + 1);
    // An absent type, or one closer than 4 bytes to the start, has no room for a size field before
    // it. For example, "moov" found at offset 36 gives 32.
    return at < 4 ? -1 : at - 4;
}

// Returns false when the 4 bytes would fall outside the array, so a damage aimed at an absent box
// makes apply fail and the test's ASSERT reports it.
bool setU32(QByteArray& bytes, qsizetype at, quint32 value)
{
    if (at < 0 || at + 4 > bytes.size())
        return false;
    // Box fields are big-endian.
    qToBigEndian<quint32>(value, bytes.data() + at);
    return true;
}

class PixelDensityDamageTest : public PixelDensityMetadataTest,
                               public ::testing::WithParamInterface<Damage> {};

TEST_P(PixelDensityDamageTest, DamagedBoxesAreErrorsAndNothingIsWritten)
{
    TestMovieSpec spec;
    spec.movflags = "faststart";
    const QString path = make(spec);
    // The item is written first, so the keys and ilst boxes the damages aim at exist at both
    // levels.
    ASSERT_TRUE(PixelDensityMetadata::write(path, kRetina).ok());
    QByteArray bytes = contents(path);
    ASSERT_TRUE(GetParam().apply(bytes));
    replace(path, bytes);

    for (Level level : {Level::Movie, Level::Track}) {
        // When only the track's boxes were changed, the movie-level item must still read as
        // written.
        if (level == Level::Movie && !GetParam().movieLevel) {
            EXPECT_EQ(readOk(path, level), kRetina);
            continue;
        }
        const auto density = PixelDensityMetadata::read(path, level);
        ASSERT_FALSE(density.ok());
        EXPECT_TRUE(
            density.error().startsWith(QStringLiteral("The movie's metadata cannot be read")))
            << density.error().toStdString();
    }
    // Writing into a damaged file must be refused and must not touch a byte.
    EXPECT_FALSE(PixelDensityMetadata::write(path, kRetina).ok());
    EXPECT_EQ(contents(path), bytes);
}

// The damages are: a movie box larger than the file, smaller than its 8-byte header, or with a
// 64-bit size of all ones; a track overrunning its parent; only the first meta box, the track's,
// shrunk below its header; key counts that are huge or exceed the keys present; a key of size
// zero; and item lists larger than their parents.
INSTANTIATE_TEST_SUITE_P(
    Boxes, PixelDensityDamageTest,
    ::testing::Values(
        Damage{"MovieBoxPastTheEnd",
               [](QByteArray& b) { return setU32(b, sizeField(b, "moov"), 0xfffffff0u); }},
        Damage{"MovieBoxSmallerThanItsHeader",
               [](QByteArray& b) { return setU32(b, sizeField(b, "moov"), 3); }},
        Damage{"HugeSixtyFourBitSize",
               [](QByteArray& b) {
                   // A size of 1 means a 64-bit size follows the type, at offsets 8 to 15 of the
                   // box.
                   const qsizetype at = sizeField(b, "moov");
                   // A 64-bit size whose top bit is set reads as negative if taken on trust.
                   return setU32(b, at, 1) && setU32(b, at + 8, 0xffffffffu) &&
                          setU32(b, at + 12, 0xffffffffu);
               }},
        Damage{"TrackPastItsParent",
               [](QByteArray& b) { return setU32(b, sizeField(b, "trak"), 0x7fffffffu); }},
        Damage{"MetadataBoxSmallerThanItsHeader",
               [](QByteArray& b) { return setU32(b, sizeField(b, "meta"), 4); }, false},
        Damage{"EndlessKeyCount",
               [](QByteArray& b) {
                   // Both levels: the key count follows version and flags.
                   const qsizetype first = sizeField(b, "keys");
                   // The count sits at offset 12: 4 bytes of size, 4 of type, then 4 of version
                   // and flags.
                   const qsizetype second = sizeField(b, "keys", 1);
                   return setU32(b, first + 12, 0xffffffffu) && setU32(b, second + 12, 0xffffffffu);
               }},
        Damage{"KeyCountBeyondTheKeys",
               [](QByteArray& b) {
                   return setU32(b, sizeField(b, "keys") + 12, 3) &&
                          setU32(b, sizeField(b, "keys", 1) + 12, 3);
               }},
        Damage{"KeyOfSizeZero",
               [](QByteArray& b) {
                   // Offset 16, just past the count, is the size field of the first key.
                   return setU32(b, sizeField(b, "keys") + 16, 0) &&
                          setU32(b, sizeField(b, "keys", 1) + 16, 0);
               }},
        Damage{"ItemListPastItsParent",
               [](QByteArray& b) {
                   // 0x10000 bytes is more than the item list's enclosing box can hold.
                   return setU32(b, sizeField(b, "ilst"), 0x10000) &&
                          setU32(b, sizeField(b, "ilst", 1), 0x10000);
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PixelDensityMetadataTest, FilesWithoutAMovieBoxAreErrors)
{
    const QString path = m_dir.filePath(QStringLiteral("plain.mov"));
    // A well-formed box that is not a movie, then a truncated header.
    for (const QByteArray& bytes :
         {QByteArray::fromHex("0000000c66726565000000000000"),
          QByteArray::fromHex("0000000c667265650000000000"), QByteArray("not a movie at all")}) {
        replace(path, bytes);
        EXPECT_FALSE(PixelDensityMetadata::read(path, Level::Track).ok());
        EXPECT_FALSE(PixelDensityMetadata::write(path, kRetina).ok());
        // Neither the refused read nor the refused write changes the file.
        EXPECT_EQ(contents(path), bytes);
    }
    // A path with no file is an error too.
    EXPECT_FALSE(
        PixelDensityMetadata::read(m_dir.filePath(QStringLiteral("absent.mov")), Level::Track)
            .ok());
}
