// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyedArchiveTestSupport.h"

#include "platform/formats/archive/ArchivedValue.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <vector>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// Every point read in this file is checked against this box, so {3, 4} and {-250, 10} pass while
// the x of 1e300 in PointBeyondRange falls outside it.
const NumberRange kCoordinates{-1e6, 1e6};

// Reads a "Sample" root the way a document reads a mark: every key with its allow-list and
// range. Answers the unarchiver's error ("" when everything read).
QString readSample(const QByteArray& bytes)
{
    // Opening can fail before any object is looked at; its own error text is then returned and no
    // root is decoded.
    auto opened = KeyedUnarchiver::open(bytes);
    if (!opened.archive)
        return opened.error;
    KeyedUnarchiver& archive = *opened.archive;
    // Yields nothing when the top has no "root" key or the root is not of class Sample, and in the
    // second case records a failure on the archive.
    const auto root = archive.decodeRootObject({QStringLiteral("Sample")});
    if (root) {
        // Results are thrown away: only the first failure each read records on the archive
        // matters. Reads after a failure give nothing and leave the error alone, so this order
        // decides which message a case gets when several keys are bad.
        root->decodeFloat(QStringLiteral("size"), {0, 2});
        root->decodeBool(QStringLiteral("hasShadow"));
        root->decodeData(QStringLiteral("color"), 4096);
        root->decodeString(QStringLiteral("name"), 100);
        root->decodeNumber(QStringLiteral("scale"), {1, 1000});
        // Handles go through the tolerant slot reader with 8 slots, points through the strict
        // reader capped at 1000, so each case can reach either kind of array check.
        root->decodePointSlots(QStringLiteral("handles"), 8, kCoordinates);
        root->decodePoints(QStringLiteral("points"), 1000, kCoordinates);
        // The cap of 100000 sits far above the 5000 entries of SharedTooOften, so that case is
        // expected to stop on the archive's count of references, not on this cap.
        root->decodeObjects(QStringLiteral("children"), {QStringLiteral("Child")}, 100000);
        // Reading the child's name takes the walk one object below the root.
        if (const auto child =
                root->decodeObject(QStringLiteral("child"), {QStringLiteral("Child")}))
            child->decodeString(QStringLiteral("name"), 100);
    }
    // A missing root that recorded no failure has no error text of its own, so a marker stands in
    // for it. Without it RootMissing would return "", which callers read as success.
    if (!archive.failed() && !root)
        return QStringLiteral("(no root)");
    // Empty only when nothing failed; EveryTruncationFailsCleanly relies on that for the untouched
    // archive.
    return archive.error();
}

// Class entries are plain objects in the list, so where one is appended fixes its index.
const QString kSample = classXml(QStringLiteral("Sample"));
const QString kChild = classXml(QStringLiteral("Child"));
const QString kArray = classXml(QStringLiteral("NSArray"));
const QString kValue = classXml(QStringLiteral("NSValue"));

// A Sample object (index 1) with extra keys, its class at index 2, then `more` from index 3.
QByteArray sample(const QString& keys, const QString& more = {})
{
    // Index 1 is this dictionary with `keys` spliced in, kSample lands at 2 (hence uidXml(2) for
    // $class), and each object in `more` follows from 3 in order.
    return xmlArchive(QStringLiteral("<dict><key>$class</key>") + uidXml(2) + keys +
                      QStringLiteral("</dict>") + kSample + more);
}

// The value is raw XML, so a caller can put an inline value or a uidXml reference under the key.
QString key(const QString& name, const QString& valueXml)
{
    return QStringLiteral("<key>%1</key>%2").arg(name, valueXml);
}

QString pointXml(int classIndex, int textIndex)
{
    // Both arguments are object indexes: `classIndex` for its class entry and `textIndex` for the
    // string that holds the point text.
    return QStringLiteral("<dict><key>$class</key>") + uidXml(classIndex) +
           key(QStringLiteral("NS.special"), QStringLiteral("<integer>1</integer>")) +
           key(QStringLiteral("NS.pointval"), uidXml(textIndex)) + QStringLiteral("</dict>");
}

// A Sample whose "handles" (index 3) hold one point value (index 4, text at 6).
QByteArray sampleWithPointText(const QString& text)
{
    // Layout from 3: the array (class 5, one entry 4), the point (class 7, text 6), kArray at 5,
    // the text string at 6, kValue at 7.
    return sample(key(QStringLiteral("handles"), uidXml(3)),
                  QStringLiteral("<dict><key>$class</key>") + uidXml(5) +
                      QStringLiteral("<key>NS.objects</key><array>") + uidXml(4) +
                      QStringLiteral("</array></dict>") + pointXml(7, 6) + kArray +
                      QStringLiteral("<string>%1</string>").arg(text) + kValue);
}

// An array (index 3) with `count` references to object `target`, under `arrayKey`.
QByteArray sampleWithRepeatedReference(const QString& arrayKey, int count, const QString& target)
{
    // Every entry refers to index 5, which is where `target` lands: 3 is the array, 4 is kArray. A
    // `target` of several objects works as long as its first one is the one meant; TooManyPoints
    // puts the point at 5, its class at 6 and its text at 7.
    QString refs;
    for (int i = 0; i < count; ++i)
        refs += uidXml(5);
    return sample(key(arrayKey, uidXml(3)), QStringLiteral("<dict><key>$class</key>") + uidXml(4) +
                                                QStringLiteral("<key>NS.objects</key><array>") +
                                                refs + QStringLiteral("</array></dict>") + kArray +
                                                target);
}

// A chain of `depth` Child objects below the root, each under "child".
QByteArray chainOf(int depth)
{
    // The root at 1 refers to 3, the first link; every link reuses class index 2.
    QString objects = QStringLiteral("<dict><key>$class</key>") + uidXml(2) +
                      key(QStringLiteral("child"), uidXml(3)) + QStringLiteral("</dict>") + kSample;
    // Indexes: the root 1, the class 2, the chain from 3.
    for (int i = 0; i < depth; ++i) {
        // Link i sits at index 3 + i and refers to the next at 4 + i; the last refers to index 0
        // instead. For depth 40 the links fill 3 to 42 and the one at 42 points at 0.
        const int next = i + 1 < depth ? 4 + i : 0;
        objects += QStringLiteral("<dict><key>$class</key>") + uidXml(2) +
                   key(QStringLiteral("child"), uidXml(next)) + QStringLiteral("</dict>");
    }
    return xmlArchive(objects);
}

// A binary list whose one object is an array claiming 2^40 entries.
QByteArray hugeClaimedArray()
{
    // Object 0 starts right after the eight-byte header, which is why its offset is written as 8.
    QByteArray b("bplist00");
    b += QByteArray::fromHex("af13"
                             "0000010000000000"); // array, count as an 8-byte integer
    // Header (8) plus the object's two marker bytes and eight count bytes gives 18, small enough
    // for one byte. The offset table of one one-byte entry starts there.
    const char offsetTableAt = char(b.size());
    b += char(8); // offset of object 0
    // The trailer is 32 bytes: these six unused bytes, two size bytes, then three eight-byte
    // big-endian fields.
    b += QByteArray(6, '\0');
    b += char(1);                                 // offset size
    b += char(1);                                 // reference size
    b += QByteArray::fromHex("0000000000000001"); // one object
    b += QByteArray::fromHex("0000000000000000"); // top object 0
    // The position fits in one byte, so it fills the last of the eight big-endian bytes.
    b += QByteArray(7, '\0') + offsetTableAt;     // offset table position
    return b;
}

// One hostile input and the text its error must contain.
struct HostileCase {
    // Also becomes the test's name suffix, so it must be a valid identifier and unique among the
    // cases.
    const char* name;
    QByteArray bytes;
    const char* reason; // a part of the error
};

// Empty fixture; it exists only so the cases below can be passed in as parameters.
class KeyedUnarchiverHostile : public testing::TestWithParam<HostileCase> {};

} // namespace

TEST_P(KeyedUnarchiverHostile, FailsWithAClearReason)
{
    const HostileCase& c = GetParam();
    const QString error = readSample(c.bytes);
    // Only containment is checked, so a case may give just a tail or a fragment of the message, as
    // HugeClaimedCount does with "damaged".
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason)))
        << "error: \"" << error.toStdString() << "\"";
}

// The lambda turns each case's name into the reported test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyedUnarchiverHostile,
    testing::Values(
        HostileCase{"NotAPropertyList", QByteArray("hello, world"), "not a property list"},
        HostileCase{"PlainDictionary",
                    "<plist version=\"1.0\"><dict><key>a</key><integer>1</integer></dict></plist>",
                    "it is not a keyed archive"},
        HostileCase{"OtherArchiver",
                    xmlArchive(kSample, {},
                               QStringLiteral("<key>$archiver</key><string>Other</string>"
                                              "<key>$version</key><integer>100000</integer>")),
                    "it is not a keyed archive"},
        HostileCase{"OtherVersion",
                    xmlArchive(kSample, {},
                               QStringLiteral("<key>$archiver</key><string>NSKeyedArchiver"
                                              "</string><key>$version</key><integer>7</integer>")),
                    "unknown version"},
        HostileCase{"RootMissing", xmlArchive(kSample, key(QStringLiteral("x"), uidXml(1))),
                    "(no root)"},
        HostileCase{"RootOutOfRange", xmlArchive(kSample, key(QStringLiteral("root"), uidXml(99))),
                    "the archive's top refers to object 99, which does not exist"},
        HostileCase{"NestedReferenceOutOfRange", sample(key(QStringLiteral("name"), uidXml(50))),
                    "object 1 refers to object 50, which does not exist"},
        HostileCase{"Cycle",
                    sample(key(QStringLiteral("child"), uidXml(3)),
                           QStringLiteral("<dict><key>$class</key>") + uidXml(4) +
                               key(QStringLiteral("back"), uidXml(1)) + QStringLiteral("</dict>") +
                               kChild),
                    "object 1 contains itself"},
        // The shape of the hostile archive in go-ios's tests (github.com/danielpaulus/go-ios,
        // ios/nskeyedarchiver): an NSArray whose one entry is the array itself.
        HostileCase{"ArrayContainingItself",
                    xmlArchive(QStringLiteral("<dict><key>$class</key>") + uidXml(2) +
                               QStringLiteral("<key>NS.objects</key><array>") + uidXml(1) +
                               QStringLiteral("</array></dict>") + kArray),
                    "object 1 contains itself"},
        HostileCase{"TooDeep", chainOf(40), "its objects nest deeper than 32 levels"},
        HostileCase{"RootOfAnotherClass",
                    xmlArchive(QStringLiteral("<dict><key>$class</key>") + uidXml(2) +
                               QStringLiteral("</dict>") + classXml(QStringLiteral("Evil"))),
                    "\"root\" of the archive's top is of class Evil, which is not allowed there"},
        HostileCase{"ChildOfAnotherClass",
                    sample(key(QStringLiteral("child"), uidXml(3)),
                           QStringLiteral("<dict><key>$class</key>") + uidXml(4) +
                               QStringLiteral("</dict>") + classXml(QStringLiteral("NSURL"))),
                    "\"child\" of Sample (object 1) is of class NSURL, which is not allowed"},
        HostileCase{"ArrayOfAnotherClass",
                    sampleWithRepeatedReference(QStringLiteral("children"), 1,
                                                QStringLiteral("<dict><key>$class</key>") +
                                                    uidXml(2) + QStringLiteral("</dict>")),
                    "entry 0 of \"children\" of Sample (object 1) is of class Sample"},
        HostileCase{"NaNSize",
                    sample(key(QStringLiteral("size"), QStringLiteral("<real>nan</real>"))),
                    "\"size\" of Sample (object 1) is not a finite number"},
        HostileCase{"InfiniteSize",
                    sample(key(QStringLiteral("size"), QStringLiteral("<real>inf</real>"))),
                    "\"size\" of Sample (object 1) is not a finite number"},
        HostileCase{"SizeOutOfRange",
                    sample(key(QStringLiteral("size"), QStringLiteral("<real>5</real>"))),
                    "\"size\" of Sample (object 1) is out of range (5)"},
        HostileCase{
            "ScaleZero",
            sample(key(QStringLiteral("scale"), uidXml(3)), QStringLiteral("<integer>0</integer>")),
            "\"scale\" of Sample (object 1) is out of range (0)"},
        HostileCase{"PointTextNaN", sampleWithPointText(QStringLiteral("{nan, 1}")),
                    "entry 0 of \"handles\" of Sample (object 1) holds a damaged point"},
        HostileCase{"PointTextInfinite", sampleWithPointText(QStringLiteral("{1e400, 1}")),
                    "holds a damaged point"},
        HostileCase{"PointBeyondRange", sampleWithPointText(QStringLiteral("{1e300, 0}")),
                    "entry 0 of \"handles\" of Sample (object 1) is out of range (1e+300, 0)"},
        HostileCase{"PointTextUnclosed", sampleWithPointText(QStringLiteral("{1, 2")),
                    "holds a damaged point"},
        HostileCase{"TooManyPoints",
                    sampleWithRepeatedReference(QStringLiteral("points"), 1001,
                                                pointXml(6, 7) + kValue +
                                                    QStringLiteral("<string>{1, 2}</string>")),
                    "\"points\" of Sample (object 1) has 1001 entries, more than 1000"},
        HostileCase{"SharedTooOften",
                    sampleWithRepeatedReference(QStringLiteral("children"), 5000,
                                                QStringLiteral("<dict><key>$class</key>") +
                                                    uidXml(6) + QStringLiteral("</dict>") + kChild),
                    "the archive refers to its objects too many times"},
        HostileCase{"NameTooLong",
                    sample(key(QStringLiteral("name"), uidXml(3)),
                           QStringLiteral("<string>%1</string>").arg(QString(101, u'x'))),
                    "\"name\" of Sample (object 1) is longer than 100 characters"},
        HostileCase{
            "BoolAsString",
            sample(key(QStringLiteral("hasShadow"), QStringLiteral("<string>yes</string>"))),
            "\"hasShadow\" of Sample (object 1) is not a boolean"},
        HostileCase{
            "ColorAsString",
            sample(key(QStringLiteral("color"), uidXml(3)), QStringLiteral("<string>red</string>")),
            "\"color\" of Sample (object 1) is not data"},
        HostileCase{"ColorInPlaceAsArray",
                    sample(key(QStringLiteral("color"), QStringLiteral("<array/>"))),
                    "\"color\" of Sample (object 1) is not a reference to an object"},
        HostileCase{"ClassIsAString",
                    xmlArchive(QStringLiteral("<dict><key>$class</key>") + uidXml(2) +
                               QStringLiteral("</dict><string>Sample</string>")),
                    "\"root\" of the archive's top has no readable class"},
        HostileCase{"ObjectWithoutClass", xmlArchive(QStringLiteral("<dict/>")),
                    "has no readable class"},
        HostileCase{"ArrayEntryInPlace",
                    sample(key(QStringLiteral("handles"), uidXml(3)),
                           QStringLiteral("<dict><key>$class</key>") + uidXml(4) +
                               QStringLiteral("<key>NS.objects</key><array><integer>3</integer>"
                                              "</array></dict>") +
                               kArray),
                    "entry 0 of \"handles\" of Sample (object 1) is not a reference"},
        HostileCase{"HugeClaimedCount", hugeClaimedArray(), "damaged"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// 100 entries is well over the strict reader's limit of 8 here, yet the slot reader only fills its
// 8 slots and does not fail.
TEST(KeyedUnarchiverLimits, HandleSlotsReadOnlyTheSlotsOfALongArray)
{
    // The point is object 5, its class 6, its text "{3, 4}" object 7; all 100 entries refer to
    // object 5.
    const QByteArray bytes = sampleWithRepeatedReference(
        QStringLiteral("handles"), 100,
        pointXml(6, 7) + kValue + QStringLiteral("<string>{3, 4}</string>"));
    auto opened = KeyedUnarchiver::open(bytes);
    ASSERT_TRUE(opened.archive) << opened.error.toStdString();
    const auto root = opened.archive->decodeRootObject({QStringLiteral("Sample")});
    ASSERT_TRUE(root);
    const auto handleSlots = root->decodePointSlots(QStringLiteral("handles"), 8, kCoordinates);
    // Every slot holds the same point because every entry refers to the same object.
    EXPECT_EQ(handleSlots, std::vector<std::optional<Point>>(8, Point(3, 4)));
    EXPECT_FALSE(opened.archive->failed()) << opened.archive->error().toStdString();
}

// Layout from 3: the array (class 4, entries 5 and 6), kArray, the string "{9, 9}", the point
// (class 8, text 7), its text, kValue.
TEST(KeyedUnarchiverLimits, HandleSlotsSkipEntriesThatAreNotPoints)
{
    // handles = [string, point]: the string's slot stays empty, the point fills slot 1.
    const QByteArray bytes = sample(key(QStringLiteral("handles"), uidXml(3)),
                                    QStringLiteral("<dict><key>$class</key>") + uidXml(4) +
                                        QStringLiteral("<key>NS.objects</key><array>") + uidXml(5) +
                                        uidXml(6) + QStringLiteral("</array></dict>") + kArray +
                                        QStringLiteral("<string>{9, 9}</string>") + pointXml(8, 7) +
                                        QStringLiteral("<string>{-2.5e2, 1E1}</string>") + kValue);
    auto opened = KeyedUnarchiver::open(bytes);
    ASSERT_TRUE(opened.archive) << opened.error.toStdString();
    const auto root = opened.archive->decodeRootObject({QStringLiteral("Sample")});
    ASSERT_TRUE(root);
    const auto handleSlots = root->decodePointSlots(QStringLiteral("handles"), 8, kCoordinates);
    // The result has as many slots as there are entries (2), not 8. The text with exponents
    // parses: -2.5e2 is -250 and 1E1 is 10. "{9, 9}" does not fill its slot because it is a bare
    // string, not a point value.
    EXPECT_EQ(handleSlots, (std::vector<std::optional<Point>>{std::nullopt, Point(-250, 10)}));
    // A slot skipped by the tolerant reader records no failure, so the strict read that follows on
    // the same key is the one that sets the error.
    EXPECT_FALSE(opened.archive->failed());
    // The strict reader calls the same array damaged.
    EXPECT_EQ(root->decodePoints(QStringLiteral("handles"), 8, kCoordinates), std::nullopt);
    EXPECT_EQ(opened.archive->error(),
              QStringLiteral("entry 0 of \"handles\" of Sample (object 1) is not a point value"));
}

// Name refers to 3 (an NSMutableString with class at 4) and color to 5 (an NSMutableData with
// class at 6). Limits of 10 hold both: "Shot" has 4 characters and the data 3 bytes.
TEST(KeyedUnarchiverLimits, OlderFormsOfStringsAndDataRead)
{
    // A mutable string {"NS.string": ...} and mutable data {"NS.data": ...}, as older archives
    // hold them.
    const QByteArray bytes =
        sample(key(QStringLiteral("name"), uidXml(3)) + key(QStringLiteral("color"), uidXml(5)),
               QStringLiteral("<dict><key>$class</key>") + uidXml(4) +
                   key(QStringLiteral("NS.string"), QStringLiteral("<string>Shot</string>")) +
                   QStringLiteral("</dict>") + classXml(QStringLiteral("NSMutableString")) +
                   QStringLiteral("<dict><key>$class</key>") + uidXml(6) +
                   key(QStringLiteral("NS.data"), QStringLiteral("<data>AAEC</data>")) +
                   QStringLiteral("</dict>") + classXml(QStringLiteral("NSMutableData")));
    auto opened = KeyedUnarchiver::open(bytes);
    ASSERT_TRUE(opened.archive) << opened.error.toStdString();
    const auto root = opened.archive->decodeRootObject({QStringLiteral("Sample")});
    ASSERT_TRUE(root);
    EXPECT_EQ(root->decodeString(QStringLiteral("name"), 10), QStringLiteral("Shot"));
    EXPECT_EQ(root->decodeData(QStringLiteral("color"), 10), QByteArray::fromHex("000102"));
    EXPECT_FALSE(opened.archive->failed()) << opened.archive->error().toStdString();
}

// Size 9 is outside {0, 2}; hasShadow holds a valid true.
TEST(KeyedUnarchiverLimits, FirstFailureStaysAndLaterReadsGiveNothing)
{
    const QByteArray bytes = sample(key(QStringLiteral("size"), QStringLiteral("<real>9</real>")) +
                                    key(QStringLiteral("hasShadow"), QStringLiteral("<true/>")));
    auto opened = KeyedUnarchiver::open(bytes);
    ASSERT_TRUE(opened.archive);
    const auto root = opened.archive->decodeRootObject({QStringLiteral("Sample")});
    ASSERT_TRUE(root);
    EXPECT_EQ(root->decodeFloat(QStringLiteral("size"), {0, 2}), std::nullopt);
    // Even a well-formed key gives nothing once the archive has failed.
    EXPECT_EQ(root->decodeBool(QStringLiteral("hasShadow")), std::nullopt);
    // The later read leaves the first message untouched.
    EXPECT_EQ(opened.archive->error(),
              QStringLiteral("\"size\" of Sample (object 1) is out of range (9)"));
}

// Chain(27) writes a root and 27 nested children, 28 levels, under the reader's limit of 32 named
// in TooDeep. Only opening is checked; no object is decoded.
TEST(KeyedUnarchiverLimits, TheDeepestArchiveWeWriteStillReads)
{
    // The writer's nesting limit against the reader's, through a chain of objects.
    class Chain final : public KeyedEncodable {
    public:
        explicit Chain(int depth) : m_depth(depth) {}
        // Every level reports class Sample, with NSObject listed after it.
        ArchiveClass archiveClass() const override
        {
            return {QStringLiteral("Sample"), {QStringLiteral("NSObject")}};
        }
        void encode(KeyedArchiver& a) const override
        {
            // Each level also writes a point, so the chain carries more than bare references.
            a.encodePoint(QStringLiteral("p"), {1, 2});
            // Recursion stops at depth 0; each level encodes a fresh temporary one shallower.
            if (m_depth > 0)
                a.encodeObject(QStringLiteral("child"), Chain(m_depth - 1));
        }

    private:
        int m_depth;
    };
    const auto bytes = KeyedArchiver::archiveRoot(Chain(27));
    ASSERT_TRUE(bytes);
    const auto opened = KeyedUnarchiver::open(*bytes);
    EXPECT_TRUE(opened.archive) << opened.error.toStdString();
}

namespace {

// A small archive of every kind the readers above take, written by our archiver.
QByteArray smallArchive()
{
    // Each key and value fits readSample's checks: size 1 in {0, 2}, scale 100 in {1, 1000}, two
    // handles of at most 8, a 2-byte color, a one-character name, and a child of the allowed class
    // Child.
    const LambdaEncodable child(
        {QStringLiteral("Child"), {QStringLiteral("NSObject")}},
        [](KeyedArchiver& a) { a.encodeString(QStringLiteral("name"), QStringLiteral("c")); });
    // Captures `child` by reference; both live until archiveRoot returns.
    const LambdaEncodable root(
        {QStringLiteral("Sample"), {QStringLiteral("NSObject")}}, [&](KeyedArchiver& a) {
            a.encodeData(QStringLiteral("color"), QByteArray("\x01\x02"));
            a.encodeFloat(QStringLiteral("size"), 1);
            a.encodeBool(QStringLiteral("hasShadow"), true);
            a.encodePoints(QStringLiteral("handles"), std::vector<Point>{{1, 2}, {3, 4}});
            a.encodeNumber(QStringLiteral("scale"), qint64(100));
            a.encodeObject(QStringLiteral("child"), child);
        });
    // A writer failure becomes an empty array, which the tests catch with ASSERT_FALSE(isEmpty()).
    return KeyedArchiver::archiveRoot(root).value_or(QByteArray());
}

} // namespace

TEST(KeyedUnarchiverLimits, EveryTruncationFailsCleanly)
{
    // Unlike the hand-written XML above, this archive comes from the writer, so the cases start
    // from real output.
    const QByteArray whole = smallArchive();
    ASSERT_FALSE(whole.isEmpty());
    // Proves the untouched archive reads with no error, so any error below comes from the cut.
    ASSERT_EQ(readSample(whole), QString());
    // Every proper prefix, from 0 bytes up to one byte short, must give a non-empty error; none
    // may read as complete.
    for (qsizetype n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(readSample(whole.left(n)).isEmpty()) << "truncated to " << n << " bytes";
}

TEST(KeyedUnarchiverLimits, EveryDamagedByteReadsOrFailsWithoutHarm)
{
    // Not a fuzzer, but every single-byte change of a real archive: each must either read or
    // fail with a reason (a crash or a hang ends the test run).
    const QByteArray whole = smallArchive();
    // Counts the changes that were refused; changes that still read are allowed and not counted.
    int refused = 0;
    for (qsizetype at = 0; at < whole.size(); ++at) {
        // Three masks per byte: all bits, the lowest bit and the highest, so each byte is tried
        // three ways.
        for (const char mask : {char(0xFF), char(0x01), char(0x80)}) {
            QByteArray damaged = whole;
            // XOR on a copy, so each read sees exactly one changed byte.
            damaged[at] = char(damaged[at] ^ mask);
            if (!readSample(damaged).isEmpty())
                ++refused;
        }
    }
    // Damage in the trailer, the offsets and the markers is always seen.
    EXPECT_GT(refused, 32);
}
