// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/archive/LegacyColorCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace scrivlet;

namespace {

// An archive, given as hex by its parts so a malformed case can swap exactly one part.
// Whitespace inside the hex is ignored.
struct ArchiveParts {
    const char* header = "04 0b 73747265616d7479706564 81e803"; // "streamtyped", version 1000
    const char* root = "84 01 40";                              // type "@"
    const char* classChain = "84"                               // new object
                             "84 84 07 4e53436f6c6f72 00"       // class NSColor, version 0
                             "84 84 08 4e534f626a656374 00"     // superclass NSObject, v0
                             "85";                              // no further superclass
    const char* kind = "84 01 63 01";                           // type "c", calibrated RGB
    const char* values = "84 04 66666666"                       // type "ffff"
                         "83 cdcc4c3f 01 83 cdcc4c3f 01";       // 0.8f, 1, 0.8f, 1
    const char* end = "86";
    const char* trailer = "";
};

QByteArray archive(const ArchiveParts& p)
{
    return QByteArray::fromHex(QByteArray(p.header) + p.root + p.classChain + p.kind + p.values +
                               p.end + p.trailer);
}

// A real archive of a calibrated RGB colour (0.8, 1, 0.8, 1), published as the hex value of a
// `defaults write ... -data` line for a note-taking app's highlight colour in the public macOS
// set-up scripts at github.com/ptb/mac-setup. The same bytes appear in several other people's
// published dotfiles. It shows how the archiver stores 1.0: as the one-byte integer 01.
const QByteArray kPublishedSample = QByteArray::fromHex(
    "040b73747265616d747970656481e803840140848484074e53436f6c6f72008484084e534f626a656374008584"
    "01630184046666666683cdcc4c3f0183cdcc4c3f0186");

double viaFloat(double v)
{
    return double(float(v));
}

} // namespace

TEST(LegacyColorCodec, FixtureMatchesPublishedSample)
{
    // Guards the fixture itself, so the malformed cases below start from real bytes.
    EXPECT_EQ(archive({}), kPublishedSample);
}

struct ExactBytesCase {
    const char* name;
    Color color;
    QByteArray bytes;
};

class LegacyColorCodecExactBytes : public testing::TestWithParam<ExactBytesCase> {};

TEST_P(LegacyColorCodecExactBytes, WritesAndReadsTheArchiverBytes)
{
    const ExactBytesCase& c = GetParam();
    EXPECT_EQ(LegacyColorCodec::encode(c.color).toHex(' '), c.bytes.toHex(' '));
    const std::optional<Color> decoded = LegacyColorCodec::decode(c.bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, c.color);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, LegacyColorCodecExactBytes,
    testing::Values(
        ExactBytesCase{"PublishedSample",
                       Color::rgb(viaFloat(0.8), 1, viaFloat(0.8), 1, ColorSpace::CalibratedRGB),
                       kPublishedSample},
        // The default colour of the setting: (1.0, 231/255, 0.0, 1.0), calibrated RGB.
        // 231/255 as a float is 0x3f67e7e8, stored little-endian.
        ExactBytesCase{"DefaultColor",
                       Color::rgb(1, viaFloat(231 / 255.0), 0, 1, ColorSpace::CalibratedRGB),
                       archive({.values = "84 04 66666666  01 83 e8e7673f 00 01"})},
        ExactBytesCase{
            "DeviceWhite", Color::white(0.5, 0.25, ColorSpace::DeviceWhite),
            archive({.kind = "84 01 63 04", .values = "84 02 6666  83 0000003f 83 0000803e"})},
        ExactBytesCase{"DeviceRgbBlackTransparent", Color::rgb(0, 0, 0, 0, ColorSpace::DeviceRGB),
                       archive({.kind = "84 01 63 02", .values = "84 04 66666666 00 00 00 00"})}),
    [](const auto& info) { return std::string(info.param.name); });

struct RoundTripCase {
    const char* name;
    Color input;
    Color expected;
};

class LegacyColorCodecRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(LegacyColorCodecRoundTrip, DecodesWhatItEncodes)
{
    const RoundTripCase& c = GetParam();
    const std::optional<Color> decoded =
        LegacyColorCodec::decode(LegacyColorCodec::encode(c.input));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, c.expected);
}

// 0.1 and 0.3 are not floats: they come back rounded to single precision.
INSTANTIATE_TEST_SUITE_P(
    Spaces, LegacyColorCodecRoundTrip,
    testing::Values(
        RoundTripCase{
            "CalibratedRGB", Color::rgb(0.1, 0.3, 0.75, 0.5, ColorSpace::CalibratedRGB),
            Color::rgb(viaFloat(0.1), viaFloat(0.3), 0.75, 0.5, ColorSpace::CalibratedRGB)},
        RoundTripCase{"DeviceRGB", Color::rgb(0.25, 1, 0, 0.1, ColorSpace::DeviceRGB),
                      Color::rgb(0.25, 1, 0, viaFloat(0.1), ColorSpace::DeviceRGB)},
        // sRGB and generic RGB have no kind of their own and come back as calibrated RGB.
        RoundTripCase{"SRGB", Color::rgb(0.5, 0.25, 0.75, 1, ColorSpace::SRGB),
                      Color::rgb(0.5, 0.25, 0.75, 1, ColorSpace::CalibratedRGB)},
        RoundTripCase{"GenericRGB", Color::rgb(0.3, 0.5, 0.1, 1, ColorSpace::GenericRGB),
                      Color::rgb(viaFloat(0.3), 0.5, viaFloat(0.1), 1, ColorSpace::CalibratedRGB)},
        RoundTripCase{"CalibratedWhite", Color::white(0.3, 0.75, ColorSpace::CalibratedWhite),
                      Color::white(viaFloat(0.3), 0.75, ColorSpace::CalibratedWhite)},
        RoundTripCase{"DeviceWhite", Color::white(1, 0.5, ColorSpace::DeviceWhite),
                      Color::white(1, 0.5, ColorSpace::DeviceWhite)},
        // Out-of-range and NaN components are clamped on the way out so the result is readable.
        RoundTripCase{"OutOfRangeIsClamped",
                      Color::rgb(1.5, -0.25, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(), ColorSpace::DeviceRGB),
                      Color::rgb(1, 0, 0, 1, ColorSpace::DeviceRGB)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LegacyColorCodec, ClampsFiniteComponentsOutsideTheUnitRange)
{
    // 2 as a one-byte integer, 300 as a two-byte integer, -0.5 and 1.25 as floats.
    const std::optional<Color> decoded = LegacyColorCodec::decode(
        archive({.values = "84 04 66666666  02 81 2c01 83 000000bf 83 0000a03f"}));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, Color::rgb(1, 1, 0, 1, ColorSpace::CalibratedRGB));
}

struct MalformedCase {
    const char* name;
    QByteArray bytes;
};

class LegacyColorCodecMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(LegacyColorCodecMalformed, IsRejected)
{
    EXPECT_FALSE(LegacyColorCodec::decode(GetParam().bytes).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Archives, LegacyColorCodecMalformed,
    testing::Values(
        MalformedCase{"Empty", QByteArray()},
        MalformedCase{"WrongStreamerVersion",
                      archive({.header = "03 0b 73747265616d7479706564 81e803"})},
        MalformedCase{"WrongSignature", archive({.header = "04 0b 73747265616d7479706565 81e803"})},
        MalformedCase{"ShortSignature", archive({.header = "04 0a 73747265616d74797065 81e803"})},
        // The big-endian form of the stream is not supported.
        MalformedCase{"BigEndianSignature",
                      archive({.header = "04 0b 747970656473747265616d 8103e8"})},
        MalformedCase{"BadSystemVersionTag",
                      archive({.header = "04 0b 73747265616d7479706564 87e803"})},
        MalformedCase{"RootIsNotAnObject", archive({.root = "84 01 69"})},
        MalformedCase{"RootIsNil", archive({.root = "85"})},
        MalformedCase{"WrongClassName", archive({.classChain = "84 84 84 07 4e53466f6e7400 00"
                                                               "84 84 08 4e534f626a656374 00 85"})},
        MalformedCase{"WrongClassVersion",
                      archive({.classChain = "84 84 84 07 4e53436f6c6f72 01"
                                             "84 84 08 4e534f626a656374 00 85"})},
        MalformedCase{"WrongSuperclass", archive({.classChain = "84 84 84 07 4e53436f6c6f72 00"
                                                                "84 84 07 4e5350726f7879 00 85"})},
        MalformedCase{"ChainNotEndedByNil",
                      archive({.classChain = "84 84 84 07 4e53436f6c6f72 00"
                                             "84 84 08 4e534f626a656374 00 86"})},
        MalformedCase{"ClassNameAsBackReference",
                      archive({.classChain = "84 84 92 00 84 84 08 4e534f626a656374 00 85"})},
        // A hostile length must neither allocate nor read past the end.
        MalformedCase{"HugeClassNameLength",
                      archive({.classChain = "84 84 84 82 ffffff7f 4e53436f6c6f72 00"})},
        MalformedCase{"NegativeClassNameLength",
                      archive({.classChain = "84 84 84 82 ffffffff 4e53436f6c6f72 00"})},
        MalformedCase{"CmykKind", archive({.kind = "84 01 63 05"})},
        MalformedCase{"NamedKind", archive({.kind = "84 01 63 06"})},
        MalformedCase{"ZeroKind", archive({.kind = "84 01 63 00"})},
        MalformedCase{"KindWithoutCharType", archive({.kind = "84 01 69 01"})},
        MalformedCase{"RgbKindWithWhiteTypes", archive({.values = "84 02 6666 83 cdcc4c3f 01"})},
        MalformedCase{"WhiteKindWithRgbTypes", archive({.kind = "84 01 63 03"})},
        MalformedCase{"NaNComponent",
                      archive({.values = "84 04 66666666 83 0000c07f 01 83 cdcc4c3f 01"})},
        MalformedCase{"InfiniteComponent",
                      archive({.values = "84 04 66666666 83 cdcc4c3f 01 83 cdcc4c3f 83 0000807f"})},
        MalformedCase{"TagInsteadOfComponent",
                      archive({.values = "84 04 66666666 85 01 83 cdcc4c3f 01"})},
        MalformedCase{"MissingEndOfObject", archive({.end = ""})},
        MalformedCase{"WrongEndOfObject", archive({.end = "85"})},
        MalformedCase{"TrailingByte", archive({.trailer = "00"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LegacyColorCodec, RejectsEveryTruncation)
{
    const QByteArray archives[] = {
        kPublishedSample,
        LegacyColorCodec::encode(Color::white(0.5, 0.25, ColorSpace::CalibratedWhite)),
    };
    for (const QByteArray& full : archives) {
        ASSERT_TRUE(LegacyColorCodec::decode(full).has_value());
        for (qsizetype length = 0; length < full.size(); ++length) {
            SCOPED_TRACE(testing::Message() << full.toHex().constData() << " cut to " << length);
            EXPECT_FALSE(LegacyColorCodec::decode(full.first(length)).has_value());
        }
    }
}
