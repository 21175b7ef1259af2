// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/MarkArchive.h"
#include "model/ModelConstants.h"
#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Pen.h"
#include "model/marks/Pixelate.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"
#include "platform/formats/archive/ArchiveArray.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedDecoder.h"
#include "platform/formats/archive/KeyedUnarchiver.h"
#include "platform/formats/archive/LegacyColorCodec.h"
#include "platform/formats/plist/PlistNodes.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/ArchivePatching.h"
#include "support/MarkSamples.h"
#include "support/SettingsGuard.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

using namespace scrivlet;
using scrivlet::test::patchFloat;
using namespace scrivlet::test;

namespace {

// A coded object whose keys a test writes by hand, to make archives our marks never would.
class HandWritten final : public KeyedEncodable {
public:
    // Names the given class first and then Graphic and NSObject as its chain, so a hand-written
    // archive looks like any class name the test chooses, including ones no mark uses.
    HandWritten(QString className, std::function<void(KeyedArchiver&)> encode)
        : m_class{std::move(className), {QStringLiteral("Graphic"), QStringLiteral("NSObject")}},
          m_encode(std::move(encode))
    {
    }
    ArchiveClass archiveClass() const override { return m_class; }
    void encode(KeyedArchiver& archiver) const override { m_encode(archiver); }

private:
    // The chain written for the root object; only the first name changes from one test to another.
    ArchiveClass m_class;
    // Runs in place of a mark's own encoding, so the archive holds exactly the keys and value
    // kinds this function writes.
    std::function<void(KeyedArchiver&)> m_encode;
};

// A failed archive is reported through EXPECT rather than ASSERT and gives back empty bytes, so
// the calling test keeps running and the later decode fails on the empty input instead of
// aborting.
QByteArray archive(const KeyedEncodable& root)
{
    QString error;
    const auto bytes = KeyedArchiver::archiveRoot(root, &error);
    EXPECT_TRUE(bytes) << error.toStdString();
    return bytes.value_or(QByteArray());
}

// Either a mark or the reason there is none; decode checks that exactly one of the two is set
// whenever decodeMark itself runs.
struct Decoded {
    std::shared_ptr<Graphic> mark;
    QString error;
};

// Reads the root of `bytes` as a mark. `allowed` is what the caller lets through to decodeMark
// (the document passes MarkArchive::classNames()).
Decoded decode(const QByteArray& bytes, const QStringList& allowed = MarkArchive::classNames())
{
    // Bytes that are not a readable archive stop here with the opener's error, before any class
    // check.
    auto opened = KeyedUnarchiver::open(bytes);
    if (!opened.archive)
        return {nullptr, opened.error};
    // Classes outside `allowed` are refused while the root is read, so decodeMark only sees
    // objects the caller let through.
    const auto root = opened.archive->decodeRootObject(allowed);
    if (!root)
        return {nullptr, opened.archive->error()};
    Decoded d;
    d.mark = MarkArchive::decodeMark(*root, &d.error);
    // A mark and an error never come back together, and a null mark always comes with a reason.
    EXPECT_EQ(d.mark == nullptr, !d.error.isEmpty());
    return d;
}

// Writes the mark through MarkArchive and reads it back with the default allow-list, as a document
// would; gives null, with the error printed, if either step fails.
std::shared_ptr<Graphic> roundTrip(const Graphic& mark)
{
    const Decoded d = decode(archive(MarkArchive(mark)));
    EXPECT_TRUE(d.mark) << d.error.toStdString();
    return d.mark;
}

// Parameterised over the shared round-trip samples, one case per kind of mark.
class MarkArchiveRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The keys of the root object of an archive, in the order they were written ("$class" left out),
// read with libplist alone.
struct RawRoot {
    // Owns the whole parsed plist; `objects` and `root` point into it and are freed with it, so
    // they are only usable while this RawRoot lives.
    std::unique_ptr<void, void (*)(plist_t)> list{nullptr, plist_free};
    plist_t objects = nullptr;
    plist_t root = nullptr;

    // A keyed archive refers to objects by UID; the UID is the index of the object in the
    // `$objects` array.
    plist_t object(plist_t reference) const
    {
        uint64_t uid = 0;
        plist_get_uid_val(reference, &uid);
        return plist_array_get_item(objects, uint32_t(uid));
    }
    // Follows the dictionary's own order, so a test can compare the keys in the order they were
    // written.
    QStringList keys() const
    {
        QStringList names;
        for (const auto& entry : PlistNodes::dictItems(root))
            if (entry.key != "$class")
                names.append(QString::fromUtf8(entry.key));
        return names;
    }
    // libplist hands back a copy of the string that the caller frees, so it is turned into a
    // QString before the free.
    QString string(plist_t node) const
    {
        char* s = nullptr;
        plist_get_string_val(node, &s);
        const QString text = QString::fromUtf8(s);
        std::free(s);
        return text;
    }
};

// Parse errors are not checked here; callers assert on `root`, which stays null when the bytes or
// the `$top` entry cannot be found.
RawRoot rawRoot(const QByteArray& bytes)
{
    RawRoot raw;
    plist_t list = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &list);
    raw.list.reset(list);
    raw.objects = plist_dict_get_item(list, "$objects");
    // `$top.root` holds a UID, which `object` turns into the root dictionary inside `$objects`.
    raw.root = raw.object(plist_dict_get_item(plist_dict_get_item(list, "$top"), "root"));
    return raw;
}

} // namespace

TEST_P(MarkArchiveRoundTrip, EveryStoredPropertyComesBack)
{
    const auto mark = GetParam().make();
    // Checks that the sample builds the kind it is named for, so a wrong sample cannot pass by
    // round-tripping some other kind.
    ASSERT_EQ(mark->graphicClass().name, QString::fromUtf8(GetParam().name));
    const auto read = roundTrip(*mark);
    ASSERT_TRUE(read);
    expectSameArchivedProperties(*mark, *read);
}

// Each instance is named after its sample so a failure names the kind of mark.
INSTANTIATE_TEST_SUITE_P(AllKinds, MarkArchiveRoundTrip, ::testing::ValuesIn(roundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Arrows, shapes and overlays carry an intermediate class in their chain; Pixelate and Text sit
// directly under Graphic.
TEST(MarkArchive, ClassChainsAreTheStoredOnes)
{
    const struct {
        std::shared_ptr<Graphic> mark;
        QStringList chain;
    } cases[] = {
        {styled<ArrowLine>(0, true), {"ArrowLine", "Arrow", "Graphic", "NSObject"}},
        {styled<ShapeCircle>(0, true), {"ShapeCircle", "Shape", "Graphic", "NSObject"}},
        {styled<OverlayRectangle>(0, true), {"OverlayRectangle", "Overlay", "Graphic", "NSObject"}},
        {styled<Pixelate>(0, true), {"Pixelate", "Graphic", "NSObject"}},
        {styled<Text>(0, true), {"Text", "Graphic", "NSObject"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkArchive::archiveClassOf(*c.mark).chain(), c.chain);
    // The nine names and their order are the default allow-list that decode passes, so a change
    // here changes what documents can read.
    EXPECT_EQ(MarkArchive::classNames(),
              QStringList({"ArrowNormal", "ArrowLine", "ShapeRectangle", "ShapeCircle",
                           "OverlayRectangle", "OverlayCircle", "Pen", "Pixelate", "Text"}));
}

// The bytes of one arrow, read with libplist alone: the class chain, the keys in the order they
// are written, and each value in the form other readers of the format expect.
TEST(MarkArchive, ArrowArchiveHasTheStoredStructure)
{
    // Inverting the arrow makes sure its own key, isInverted, is written after the common ones.
    auto arrow = styled<ArrowNormal>(2, true);
    arrow->setIsInverted(true);
    const QByteArray bytes = archive(MarkArchive(*arrow));
    // Every binary property list starts with this header, so anything else means the archive was
    // not written in binary form.
    ASSERT_TRUE(bytes.startsWith("bplist00"));
    const RawRoot raw = rawRoot(bytes);
    ASSERT_TRUE(raw.root);

    // `$class` is a UID reference to a dictionary holding the class name and its chain.
    const plist_t cls = raw.object(plist_dict_get_item(raw.root, "$class"));
    EXPECT_EQ(raw.string(plist_dict_get_item(cls, "$classname")), "ArrowNormal");
    const plist_t classes = plist_dict_get_item(cls, "$classes");
    QStringList chain;
    for (uint32_t i = 0; i < plist_array_get_size(classes); ++i)
        chain.append(raw.string(plist_array_get_item(classes, i)));
    EXPECT_EQ(chain, QStringList({"ArrowNormal", "Arrow", "Graphic", "NSObject"}));

    // The four keys every mark writes come first, followed by the kind's own keys.
    EXPECT_EQ(raw.keys(), QStringList({"color", "size", "hasShadow", "handles", "isInverted"}));

    // The colour is a data object holding the legacy archive.
    const plist_t color = raw.object(plist_dict_get_item(raw.root, "color"));
    // Stored as raw data, and compared byte for byte with the codec's encoding of the arrow's
    // colour.
    ASSERT_EQ(plist_get_node_type(color), PLIST_DATA);
    char* data = nullptr;
    uint64_t length = 0;
    plist_get_data_val(color, &data, &length);
    EXPECT_EQ(QByteArray(data, qsizetype(length)), LegacyColorCodec::encode(arrow->color()));
    std::free(data);

    // Size is an inline real, the flags inline booleans.
    const plist_t size = plist_dict_get_item(raw.root, "size");
    ASSERT_EQ(plist_get_node_type(size), PLIST_REAL);
    double sizeValue = 0;
    plist_get_real_val(size, &sizeValue);
    // Compared exactly, since a size of 2 is held exactly by a real.
    EXPECT_EQ(sizeValue, 2.0);
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(raw.root, "hasShadow")), PLIST_BOOLEAN);
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(raw.root, "isInverted")), PLIST_BOOLEAN);

    // Exactly the two used handles, each a point value.
    const plist_t handles = raw.object(plist_dict_get_item(raw.root, "handles"));
    // The handles are an array object whose entries are listed under NS.objects.
    const plist_t entries = plist_dict_get_item(handles, "NS.objects");
    // Only the handles the arrow uses are written, not the full handle storage.
    ASSERT_EQ(plist_array_get_size(entries), 2u);
    const plist_t first = raw.object(plist_array_get_item(entries, 0));
    uint64_t special = 0;
    // The first entry must carry NS.special 1 and its point as braced, comma-separated text, the
    // form the test's own comment calls a point value.
    plist_get_uint_val(plist_dict_get_item(first, "NS.special"), &special);
    EXPECT_EQ(special, 1u);
    EXPECT_EQ(raw.string(raw.object(plist_dict_get_item(first, "NS.pointval"))), "{12.1, -3.3}");
}

TEST(MarkArchive, TextWrittenInItsOrderAndWithoutWidthUntilEdited)
{
    // An edited text writes its font and content keys after the common ones, with the width flag
    // and width last.
    const auto edited = editedText();
    EXPECT_EQ(rawRoot(archive(MarkArchive(*edited))).keys(),
              QStringList({"color", "size", "hasShadow", "handles", "fontName", "fontSize",
                           "isItalic", "isBold", "hasOutline", "contents", "hasUserSpecifiedWidth",
                           "textContainerWidth"}));

    // A text that was never given a width has none; the archive then leaves out the key, and
    // reading it back leaves the width unset instead of giving it a value.
    const auto fresh = styled<Text>(1, true);
    ASSERT_FALSE(fresh->textContainerWidth());
    const QByteArray bytes = archive(MarkArchive(*fresh));
    EXPECT_FALSE(rawRoot(bytes).keys().contains("textContainerWidth"));
    const auto read = decode(bytes).mark;
    ASSERT_TRUE(read);
    EXPECT_FALSE(static_cast<const Text&>(*read).textContainerWidth());
}

TEST(MarkArchive, PenWritesItsPointsAndNoHandles)
{
    // A pen has no handles, yet still writes the key, as an empty array, before its points.
    auto pen = styled<Pen>(1, false);
    pen->setPoints({{1, 2}, {3, 4}});
    const RawRoot raw = rawRoot(archive(MarkArchive(*pen)));
    EXPECT_EQ(raw.keys(), QStringList({"color", "size", "hasShadow", "handles", "points"}));
    const plist_t handles = raw.object(plist_dict_get_item(raw.root, "handles"));
    EXPECT_EQ(plist_array_get_size(plist_dict_get_item(handles, "NS.objects")), 0u);
}

TEST(MarkArchive, TurningAnArrowRoundRebuildsItsOutline)
{
    auto arrow = styled<ArrowNormal>(1, false);
    // Starting from a known direction makes the first change below a real one.
    arrow->setIsInverted(false);
    // Before turning, the outline path starts at handle 0.
    const Point tip0 = Point::fromQt(arrow->drawingPath().elementAt(0));
    EXPECT_EQ(tip0, arrow->handles()[0]);
    const Rect before = arrow->drawingBounds();

    int announcements = 0;
    // Counts announcements of isInverted; setting the same value twice must announce once, so
    // observers are not told about a non-change.
    const auto watch = arrow->observe(keys::isInverted, [&](const Change&) { ++announcements; });
    arrow->setIsInverted(true);
    arrow->setIsInverted(true);
    // After turning, the path starts at the other handle, and the bounds show that the outline was
    // built again.
    EXPECT_EQ(Point::fromQt(arrow->drawingPath().elementAt(0)), arrow->handles()[1]);
    EXPECT_NE(arrow->drawingBounds(), before);
    EXPECT_EQ(announcements, 1);
}

// Archives that are not ours: what reading keeps, and what makes the mark unreadable.
namespace {

// A finite value written under a key and then handed to patchFloat together with the value a case
// is about, so each case can put an unusable float where the archiver would only write a finite
// one.
constexpr float kMarker = 1234.5f;

// One archive that decoding must refuse, and the key its error must name.
struct HostileCase {
    const char* name;
    QByteArray bytes;
    // A part of the reason given.
    const char* reason;
};

// Builds the bytes of an object of the named class that holds only the keys `encode` writes.
QByteArray markWith(const char* className, std::function<void(KeyedArchiver&)> encode)
{
    return archive(HandWritten(QString::fromUtf8(className), std::move(encode)));
}

std::vector<HostileCase> hostileCases()
{
    const auto nanSize = patchFloat(
        markWith("ShapeRectangle", [](KeyedArchiver& a) { a.encodeFloat(keys::size, kMarker); }),
        kMarker, std::numeric_limits<float>::quiet_NaN());
    const auto infiniteFont = patchFloat(
        markWith("Text", [](KeyedArchiver& a) { a.encodeFloat(keys::fontSize, kMarker); }), kMarker,
        std::numeric_limits<float>::infinity());
    // Just past the coordinate limit by a millionth of it, so that the limit itself, and not a far
    // larger value, is what decides.
    const std::vector<Point> farPoint{{0, 0}, {MarkArchive::kMaxCoordinate * 1.000001, 0}};
    return {
        {"NaN size", nanSize, "\"size\""},
        {"infinite font size", infiniteFont, "\"fontSize\""},
        {"handle beyond the coordinate limit",
         markWith("ArrowLine", [&](KeyedArchiver& a) { a.encodePoints(keys::handles, farPoint); }),
         "\"handles\""},
        {"pen point beyond the coordinate limit",
         markWith("Pen", [&](KeyedArchiver& a) { a.encodePoints(keys::points, farPoint); }),
         "\"points\""},
        {"font size below the smallest",
         markWith("Text", [](KeyedArchiver& a) { a.encodeFloat(keys::fontSize, 5); }),
         "\"fontSize\""},
        {"font size above the largest",
         markWith("Text", [](KeyedArchiver& a) { a.encodeFloat(keys::fontSize, 100000); }),
         "\"fontSize\""},
        {"negative wrapping width",
         markWith("Text", [](KeyedArchiver& a) { a.encodeNumber(keys::textContainerWidth, -5.0); }),
         "\"textContainerWidth\""},
        {"flag of the wrong kind",
         markWith("OverlayCircle",
                  [](KeyedArchiver& a) { a.encodeString(keys::hasShadow, QStringLiteral("yes")); }),
         "\"hasShadow\""},
        // Longer than a text could ever be saved. (One beyond what a text may hold now is read,
        // and the document reader cuts it.)
        {"text longer than any text saved",
         markWith("Text",
                  [](KeyedArchiver& a) {
                      // One more character than the longest stored text, the shortest length that
                      // must be refused.
                      a.encodeString(keys::contents,
                                     QString(MarkArchive::kMaxStoredContentsLength + 1, u'w'));
                  }),
         "\"contents\""},
        {"pen point that is no point",
         markWith("Pen",
                  [](KeyedArchiver& a) {
                      // A well-formed point followed by a string: one entry of the wrong kind
                      // makes all of the points unreadable.
                      a.encodeArray(keys::points, ArchiveArray().appendPoint({1, 1}).appendString(
                                                      QStringLiteral("x")));
                  }),
         "\"points\""},
    };
}

} // namespace

TEST(MarkArchiveHostile, UnusableValuesMakeTheMarkUnreadable)
{
    // Each case must give no mark, and an error whose text names the offending key.
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(c.bytes);
        EXPECT_FALSE(d.mark);
        EXPECT_TRUE(d.error.contains(QString::fromUtf8(c.reason))) << d.error.toStdString();
    }
}

// The allow-list here is only the name itself, so the unarchiver lets it through and decodeMark
// alone must refuse it, with exactly this message.
TEST(MarkArchiveHostile, OnlyTheNineKindsAreMade)
{
    // Even when the caller's allow-list lets another class through, no mark is made from it.
    for (const char* name : {"Graphic", "Arrow", "NSObject", "Evil"}) {
        SCOPED_TRACE(name);
        const Decoded d = decode(markWith(name, [](KeyedArchiver&) {}), {QString::fromUtf8(name)});
        EXPECT_FALSE(d.mark);
        EXPECT_EQ(d.error, QStringLiteral("\"%1\" is not a kind of mark").arg(name));
    }
}

// Settings that new marks would take, all away from a bare mark's values, for as long as it
// lives.
class UnusualSettings {
public:
    // Defaults are registered first, then overwritten with values different from a bare mark's
    // own, so any setting picked up during decoding shows as a mismatch.
    UnusualSettings()
    {
        UserDefaults& d = UserDefaults::standard();
        Graphic::registerDefaults(d);
        d.setValue(keys::color,
                   LegacyColorCodec::encode(Color::rgb(0, 0, 1, 1, ColorSpace::CalibratedRGB)));
        d.setValue(keys::size, 2.0);
        d.setValue(keys::hasShadow, true);
        d.setValue(keys::invertArrow, true);
        d.setValue(keys::fontSize, 50.0);
        d.setValue(keys::fontName, QStringLiteral("Settings Font"));
        d.setValue(keys::isBold, true);
        d.setValue(keys::isItalic, true);
        d.setValue(keys::hasOutline, true);
    }

private:
    // Made before the constructor runs, so it saves the settings as they were.
    test::SettingsGuard m_guard{keys::color,       keys::size,     keys::hasShadow,
                                keys::invertArrow, keys::fontSize, keys::fontName,
                                keys::isBold,      keys::isItalic, keys::hasOutline};
};

TEST(MarkArchiveHostile, MissingKeysGiveSafeValuesNotTheUserSettings)
{
    // Kept alive for the whole loop; its guard puts the settings back when the test ends.
    const UnusualSettings settings;
    for (const QString& name : MarkArchive::classNames()) {
        SCOPED_TRACE(name.toStdString());
        // An encoder that writes nothing, so every key is missing and each value comes from what
        // the reader falls back on.
        const Decoded d = decode(markWith(qPrintable(name), [](KeyedArchiver&) {}));
        ASSERT_TRUE(d.mark) << d.error.toStdString();
        const Graphic& mark = *d.mark;
        EXPECT_EQ(mark.graphicClass().name, name);
        EXPECT_EQ(mark.color(), Graphic::defaultColor());
        EXPECT_FALSE(mark.hasShadow());
        EXPECT_EQ(mark.handles(), HandleArray{});
        EXPECT_EQ(mark.canvasSize(), Size());
        if (const auto* text = dynamic_cast<const Text*>(&mark)) {
            // A text falls back to fixed font values rather than the Settings Font, size 50 and
            // bold, italic and outline set just above.
            EXPECT_EQ(text->contents(), QStringLiteral("Text"));
            EXPECT_EQ(text->fontSize(), 28);
            EXPECT_EQ(text->fontName(), QStringLiteral("Helvetica Neue"));
            EXPECT_FALSE(text->isBold());
            EXPECT_FALSE(text->isItalic());
            EXPECT_FALSE(text->hasOutline());
            EXPECT_FALSE(text->hasUserSpecifiedWidth());
            EXPECT_EQ(text->size(), 1); // follows the font size
            EXPECT_FALSE(text->textContainerWidth());
        } else {
            // Marks other than text read a missing size as 0, not the 2 in the settings.
            EXPECT_EQ(mark.size(), 0);
        }
        if (const auto* arrow = dynamic_cast<const ArrowNormal*>(&mark)) {
            EXPECT_FALSE(arrow->isInverted());
        }
        if (const auto* pen = dynamic_cast<const Pen*>(&mark)) {
            EXPECT_TRUE(pen->points().empty());
            EXPECT_TRUE(pen->drawingPath().isEmpty());
        }
    }
}

TEST(MarkArchiveHostile, ExtraOrOddHandlesAreSkipped)
{
    // Twenty entries for an arrow's two handles, the first of them no point at all: the second
    // is read, nothing past the used handles is, and the far-away entries past them do no harm.
    ArchiveArray handles;
    // The string sits in slot 0 and is skipped; the point in slot 1 is read into handle 1, so each
    // entry keeps its position.
    handles.appendString(QStringLiteral("not a point")).appendPoint({5, 6});
    // Eighteen more entries make twenty in all, far past the two handles an arrow uses.
    for (int i = 0; i < 18; ++i)
        handles.appendPoint({1e9, 1e9});
    const Decoded d = decode(
        markWith("ArrowNormal", [&](KeyedArchiver& a) { a.encodeArray(keys::handles, handles); }));
    ASSERT_TRUE(d.mark) << d.error.toStdString();
    // Every handle other than index 1 keeps the value of an empty HandleArray.
    HandleArray expected;
    expected[1] = Point(5, 6);
    EXPECT_EQ(d.mark->handles(), expected);
}

TEST(MarkArchiveHostile, SizeIsBroughtIntoItsSteps)
{
    const struct {
        float stored;
        double read;
    } cases[] = {{7, 2}, {-3, 0}, {1, 1}, {1e30f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const Decoded d = decode(markWith(
            "ShapeCircle", [&](KeyedArchiver& a) { a.encodeFloat(keys::size, c.stored); }));
        ASSERT_TRUE(d.mark) << d.error.toStdString();
        EXPECT_EQ(d.mark->size(), c.read);
    }
}

TEST(MarkArchiveHostile, AColourWeCannotReadLeavesTheDefault)
{
    const Decoded d = decode(markWith("Pixelate", [](KeyedArchiver& a) {
        // Unreadable colour data does not make the mark unreadable, unlike an unusable size; the
        // shadow flag is written as well to show that the keys after it are still read.
        a.encodeData(keys::color, QByteArray("\x04\x0bstreamtyped garbage"));
        a.encodeBool(keys::hasShadow, true);
    }));
    ASSERT_TRUE(d.mark) << d.error.toStdString();
    EXPECT_EQ(d.mark->color(), Graphic::defaultColor());
    EXPECT_TRUE(d.mark->hasShadow());
}
