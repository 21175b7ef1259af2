// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyedArchiveTestSupport.h"

#include "platform/formats/archive/ArchivedValue.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedUnarchiver.h"
#include "platform/formats/archive/LegacyColorCodec.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <plist/plist.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// Bounds handed to the numeric decode calls below; every number these tests write lies well inside
// them.
const NumberRange kAny{-1e12, 1e12};
const NumberRange kCoordinates{-1e6, 1e6};
// A class is its name followed by its ancestors, so this one is recorded with the chain "Sample",
// "NSObject", which is what the independent reader prints under "$classes".
const ArchiveClass kSampleClass{QStringLiteral("Sample"), {QStringLiteral("NSObject")}};
const ArchiveClass kChildClass{QStringLiteral("Child"), {QStringLiteral("NSObject")}};

// A failed open only records a non-fatal failure, carrying the unarchiver's error text, and still
// returns the null pointer. Each caller therefore follows with ASSERT_TRUE to stop the test.
std::unique_ptr<KeyedUnarchiver> openOrFail(const QByteArray& bytes)
{
    auto result = KeyedUnarchiver::open(bytes);
    EXPECT_TRUE(result.archive) << result.error.toStdString();
    return std::move(result.archive);
}

// Points whose shortest decimal form is long or unusual; all must come back bit for bit.
const std::vector<Point> kAwkwardPoints{
    {0, 0},      {-0.5, 12},    {0.1, 1.0 / 3.0}, {1e-7, -123456.789}, {999999.99999, -1e6},
    {5e-324, 2}, {100, 200.25}, {-0.0, 7}};

} // namespace

// Writes one key of every kind the archiver offers into a single root object, then reads each back
// with the matching decode call and compares it exactly. It ends by checking that reading keys
// that were never written leaves the archive unfailed.
TEST(KeyedArchiveRoundTrip, EveryValueKindComesBackExactly)
{
    // Data holding every byte value from 0 to 255, including NUL and the high bytes.
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(char(i));
    // Used twice: as a keyed object under "child", and inside the nested pair of the "mixed"
    // array.
    const LambdaEncodable child(kChildClass, [](KeyedArchiver& a) {
        a.encodeString(QStringLiteral("name"), QStringLiteral("inner"));
    });
    const LambdaEncodable sample(kSampleClass, [&](KeyedArchiver& a) {
        a.encodeBool(QStringLiteral("yes"), true);
        a.encodeBool(QStringLiteral("no"), false);
        a.encodeInt(QStringLiteral("negative"), -5);
        a.encodeInt(QStringLiteral("big"), std::numeric_limits<qint64>::max());
        // 0.1 has no exact binary form, so the later equality only holds if all bits of the double
        // survive. Written as a double and then as a float, each value is compared with a literal
        // of its own type.
        a.encodeDouble(QStringLiteral("double"), 0.1);
        a.encodeFloat(QStringLiteral("float"), 0.1f);
        // Mixes accented Latin, a symbol and a character outside the Basic Multilingual Plane,
        // which a QString holds as a surrogate pair.
        a.encodeString(QStringLiteral("text"), QStringLiteral("Grüße ✓ 𝄞"));
        // A null QString is written, and QString equality treats null and empty alike, so the
        // read-back only has to be empty.
        a.encodeString(QStringLiteral("empty"), QString());
        a.encodeData(QStringLiteral("data"), allBytes);
        // An integer and a real go through the same encodeNumber call; the kind checks at the
        // read-back prove the two stay distinct.
        a.encodeNumber(QStringLiteral("intNumber"), qint64(100));
        a.encodeNumber(QStringLiteral("realNumber"), 62.5);
        a.encodePoint(QStringLiteral("point"), {1.25, -3});
        a.encodePoints(QStringLiteral("points"), kAwkwardPoints);
        a.encodeObject(QStringLiteral("child"), child);
        // The shape of a picture's representations: an array of [number, object] arrays.
        a.encodeArray(QStringLiteral("mixed"),
                      ArchiveArray(ArchiveArray::Class::MutableArray)
                          .appendArray(ArchiveArray().appendNumber(qint64(0)).appendObject(child))
                          .appendString(QStringLiteral("s"))
                          .appendData(QByteArray("d"))
                          .appendNumber(2.5));
    });
    QString error;
    // On failure archiveRoot returns no bytes and fills the error string, which the assertion
    // prints.
    const auto bytes = KeyedArchiver::archiveRoot(sample, &error);
    ASSERT_TRUE(bytes) << error.toStdString();
    // Output is the binary property list form, whose header starts with these eight bytes.
    ASSERT_TRUE(bytes->startsWith("bplist00"));

    const auto archive = openOrFail(*bytes);
    ASSERT_TRUE(archive);
    // The list names the only classes the decoder may accept for the root.
    const auto root = archive->decodeRootObject({QStringLiteral("Sample")});
    ASSERT_TRUE(root);
    EXPECT_EQ(root->className(), QStringLiteral("Sample"));
    EXPECT_EQ(root->decodeBool(QStringLiteral("yes")), true);
    EXPECT_EQ(root->decodeBool(QStringLiteral("no")), false);
    // decodeInt takes inclusive bounds, and -5 lies inside [-10, 10].
    EXPECT_EQ(root->decodeInt(QStringLiteral("negative"), -10, 10), -5);
    // The upper bound equals qint64's maximum, so the largest integer must both survive the
    // archive and pass the range check.
    EXPECT_EQ(root->decodeInt(QStringLiteral("big"), 0, std::numeric_limits<qint64>::max()),
              std::numeric_limits<qint64>::max());
    EXPECT_EQ(root->decodeDouble(QStringLiteral("double"), kAny), 0.1);
    EXPECT_EQ(root->decodeFloat(QStringLiteral("float"), kAny), 0.1f);
    EXPECT_EQ(root->decodeString(QStringLiteral("text"), 100), QStringLiteral("Grüße ✓ 𝄞"));
    EXPECT_EQ(root->decodeString(QStringLiteral("empty"), 100), QString());
    // The second arguments to these reads (100, 1000) are larger than anything that was written.
    EXPECT_EQ(root->decodeData(QStringLiteral("data"), 1000), allBytes);
    const auto intNumber = root->decodeNumber(QStringLiteral("intNumber"), kAny);
    ASSERT_TRUE(intNumber);
    // An integer passed to encodeNumber must come back as Kind::Int and not as a double.
    EXPECT_EQ(intNumber->kind(), Value::Kind::Int);
    EXPECT_EQ(intNumber->toInt(), 100);
    const auto realNumber = root->decodeNumber(QStringLiteral("realNumber"), kAny);
    ASSERT_TRUE(realNumber);
    EXPECT_EQ(realNumber->kind(), Value::Kind::Double);
    EXPECT_EQ(realNumber->toDouble(), 62.5);
    EXPECT_EQ(root->decodePoint(QStringLiteral("point"), kCoordinates), Point(1.25, -3));

    // Reads the eight awkward points with a count bound of 100, each coordinate within
    // kCoordinates.
    const auto points = root->decodePoints(QStringLiteral("points"), 100, kCoordinates);
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), kAwkwardPoints.size());
    // operator== treats -0.0 and 0.0 as equal, so the sign of x is compared on its own before the
    // whole point.
    for (size_t i = 0; i < points->size(); ++i) {
        // Bit for bit, so -0.0 and the smallest subnormal count too.
        EXPECT_EQ(std::signbit((*points)[i].x), std::signbit(kAwkwardPoints[i].x)) << i;
        EXPECT_EQ((*points)[i], kAwkwardPoints[i]) << i;
    }

    // The allow-list holds only "Child", the class that was written under this key.
    const auto childDecoder =
        root->decodeObject(QStringLiteral("child"), {QStringLiteral("Child")});
    ASSERT_TRUE(childDecoder);
    EXPECT_EQ(childDecoder->decodeString(QStringLiteral("name"), 10), QStringLiteral("inner"));

    const auto mixed = root->decodeArray(QStringLiteral("mixed"), 10);
    ASSERT_TRUE(mixed);
    ASSERT_EQ(mixed->size(), 4u);
    // The first element of "mixed" is itself an array: the [number, object] pair, read with a
    // bound of 2.
    const auto pair = (*mixed)[0].toArray(2);
    ASSERT_TRUE(pair);
    ASSERT_EQ(pair->size(), 2u);
    EXPECT_EQ((*pair)[0].toInt(0, 10), 0);
    const auto pairChild = (*pair)[1].toObject({QStringLiteral("Child")});
    ASSERT_TRUE(pairChild);
    EXPECT_EQ(pairChild->decodeString(QStringLiteral("name"), 10), QStringLiteral("inner"));
    EXPECT_EQ((*mixed)[1].toString(5), QStringLiteral("s"));
    EXPECT_EQ((*mixed)[2].toData(5), QByteArray("d"));
    // The last element was written with appendNumber(2.5), so toNumber must return a real Value
    // equal to 2.5.
    EXPECT_EQ((*mixed)[3].toNumber(kAny), Value(2.5));

    // Absent keys read as nothing and are not failures.
    EXPECT_FALSE(root->contains(QStringLiteral("missing")));
    // An absent key reads as nullopt, or as an empty list for point slots.
    EXPECT_EQ(root->decodeBool(QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(root->decodeString(QStringLiteral("missing"), 10), std::nullopt);
    EXPECT_TRUE(root->decodePointSlots(QStringLiteral("missing"), 8, kCoordinates).empty());
    // None of the reads above, including those of missing keys, may put the archive into its
    // failed state.
    EXPECT_FALSE(archive->failed()) << archive->error().toStdString();
}

// What a mark writes: a colour archive as data, a float size, a shadow flag and its handles, in
// a mutable array of marks of several classes.
TEST(KeyedArchiveRoundTrip, ListOfMarksReadsBackWithAllowListsAndHandleSlots)
{
    // The values one mark writes, kept so the read-back can compare against them.
    struct Mark {
        ArchiveClass cls;
        Color color;
        float size;
        bool hasShadow;
        std::vector<Point> handles;
    };
    // The shared tail of every mark's class chain; ArrowNormal's full chain is ArrowNormal, Arrow,
    // Graphic, NSObject.
    const QStringList graphic{QStringLiteral("Graphic"), QStringLiteral("NSObject")};
    const std::vector<Mark> marks{
        {{QStringLiteral("ArrowNormal"), QStringList{QStringLiteral("Arrow")} + graphic},
         Color{1, 0, 0, 1},
         2,
         true,
         {{10, 20}, {30.5, -40.25}}},
        {{QStringLiteral("Pen"), graphic}, Color{0, 0, 1, 0.5}, 0, false, {}},
        {{QStringLiteral("ShapeRectangle"), QStringList{QStringLiteral("Shape")} + graphic},
         Color{0.2, 0.4, 0.6, 1},
         1,
         false,
         {{0, 0}, {100, 0}, {100, 50}, {0, 50}}},
    };
    // Each lambda captures its Mark by reference; `marks` lives until the end of the test, so the
    // reference holds through archiveRoot.
    std::vector<LambdaEncodable> encodables;
    for (const Mark& m : marks)
        encodables.emplace_back(m.cls, [&m](KeyedArchiver& a) {
            a.encodeData(QStringLiteral("color"), LegacyColorCodec::encode(m.color));
            a.encodeFloat(QStringLiteral("size"), m.size);
            a.encodeBool(QStringLiteral("hasShadow"), m.hasShadow);
            a.encodePoints(QStringLiteral("handles"), m.handles);
        });
    ArchiveArray list(ArchiveArray::Class::MutableArray);
    for (const LambdaEncodable& e : encodables)
        list.appendObject(e);
    // The root here is an array, not a keyed object, so it is read back with decodeRootObjects.
    const auto bytes = KeyedArchiver::archiveRoot(list);
    ASSERT_TRUE(bytes);

    const auto archive = openOrFail(*bytes);
    ASSERT_TRUE(archive);
    const QStringList allowed{QStringLiteral("ArrowNormal"), QStringLiteral("Pen"),
                              QStringLiteral("ShapeRectangle")};
    // Every element must be of a class in `allowed`; 10000 is the element bound, far above the
    // three marks written.
    const auto decoded = archive->decodeRootObjects(allowed, 10000);
    ASSERT_TRUE(decoded) << archive->error().toStdString();
    ASSERT_EQ(decoded->size(), marks.size());
    for (size_t i = 0; i < marks.size(); ++i) {
        const KeyedDecoder& d = (*decoded)[i];
        EXPECT_EQ(d.className(), marks[i].cls.name);
        const auto color = d.decodeData(QStringLiteral("color"), 1024);
        ASSERT_TRUE(color);
        // The colour is compared with the original after it has been encoded and decoded once, so
        // the test checks that the archive kept the bytes, not how precisely the codec keeps a
        // colour.
        EXPECT_EQ(LegacyColorCodec::decode(*color),
                  LegacyColorCodec::decode(LegacyColorCodec::encode(marks[i].color)));
        // The range {0, 2} covers all three sizes written: 2, 0 and 1.
        EXPECT_EQ(d.decodeFloat(QStringLiteral("size"), {0, 2}), marks[i].size);
        EXPECT_EQ(d.decodeBool(QStringLiteral("hasShadow")), marks[i].hasShadow);
        // The pen has no handles, so it must read back as zero slots; 8 is the most slots the call
        // will take.
        const auto handleSlots = d.decodePointSlots(QStringLiteral("handles"), 8, kCoordinates);
        ASSERT_EQ(handleSlots.size(), marks[i].handles.size());
        for (size_t h = 0; h < handleSlots.size(); ++h)
            EXPECT_EQ(handleSlots[h], marks[i].handles[h]);
    }
    EXPECT_FALSE(archive->failed()) << archive->error().toStdString();
}

// The bytes themselves, where the format fixes them.
TEST(KeyedArchiveRoundTrip, WritesTheStandardLayout)
{
    // The two objects share one class but write different keys, so any sharing of class
    // descriptions cannot come from identical contents.
    const LambdaEncodable a(kChildClass, [](KeyedArchiver& ar) {
        ar.encodeFloat(QStringLiteral("size"), 1.5f);
        ar.encodeDouble(QStringLiteral("double"), 0.1);
    });
    const LambdaEncodable b(kChildClass, [](KeyedArchiver&) {});
    // A default ArchiveArray is read back below with the class name "NSArray".
    const auto bytes = KeyedArchiver::archiveRoot(ArchiveArray().appendObject(a).appendObject(b));
    ASSERT_TRUE(bytes);
    // A float is a real of 4 bytes (marker 0x22), a double one of 8 (0x23), big-endian.
    EXPECT_TRUE(bytes->contains(QByteArray::fromHex("223fc00000")));
    EXPECT_TRUE(bytes->contains(QByteArray::fromHex("233fb999999999999a")));

    // The outer dictionary has exactly the four keys, "$objects" starts with "$null", and the
    // two objects share one class description.
    plist_t raw = nullptr;
    // libplist parses the binary form into `raw`. The unique_ptr calls plist_free only when `raw`
    // is not null, so the tree is freed on every path, including the failed assertion just after.
    plist_from_bin(bytes->constData(), uint32_t(bytes->size()), &raw);
    const std::unique_ptr<void, void (*)(plist_t)> root(raw, plist_free);
    ASSERT_TRUE(raw);
    EXPECT_EQ(plist_dict_get_size(raw), 4u);
    for (const char* key : {"$archiver", "$version", "$top", "$objects"})
        EXPECT_TRUE(plist_dict_get_item(raw, key)) << key;
    const plist_t objects = plist_dict_get_item(raw, "$objects");
    char* first = nullptr;
    // plist_get_string_val hands back a malloc'd copy, which is why it is released with std::free.
    plist_get_string_val(plist_array_get_item(objects, 0), &first);
    EXPECT_STREQ(first, "$null");
    std::free(first);
    QStringList classNames;
    // Only class descriptions carry "$classname"; the others are skipped. Because the names are
    // sorted, exactly "Child" and "NSArray" proves the two Child objects share a single
    // description.
    for (uint32_t i = 0; i < plist_array_get_size(objects); ++i) {
        const plist_t name = plist_dict_get_item(plist_array_get_item(objects, i), "$classname");
        if (!name)
            continue;
        char* text = nullptr;
        plist_get_string_val(name, &text);
        classNames << QString::fromUtf8(text);
        std::free(text);
    }
    classNames.sort();
    EXPECT_EQ(classNames, (QStringList{QStringLiteral("Child"), QStringLiteral("NSArray")}));
}

namespace {

// Reads an archive with Python's plistlib, which knows nothing of our code, resolves every UID
// and prints the root object as JSON (classes by their "$classes" chain, data as hex).
const char* kPythonReader = R"(
import json, plistlib, sys
with open(sys.argv[1], 'rb') as f:
    p = plistlib.load(f)
assert p['$archiver'] == 'NSKeyedArchiver' and p['$version'] == 100000
objects = p['$objects']
assert objects[0] == '$null'
def resolve(v):
    if isinstance(v, plistlib.UID):
        if v.data == 0:
            return None
        o = objects[v.data]
        if isinstance(o, dict):
            d = {'$classes': objects[o['$class'].data]['$classes']}
            for k, x in o.items():
                if k != '$class':
                    d[k] = resolve(x)
            return d
        return resolve(o)
    if isinstance(v, list):
        return [resolve(x) for x in v]
    if isinstance(v, bytes):
        return v.hex()
    return v
# plistlib keeps the XML form of a UID, {"CF$UID": n}, as a dictionary.
def uids(v):
    if isinstance(v, dict):
        if list(v) == ['CF$UID']:
            return plistlib.UID(v['CF$UID'])
        return {k: uids(x) for k, x in v.items()}
    if isinstance(v, list):
        return [uids(x) for x in v]
    return v
if len(sys.argv) > 2:
    with open(sys.argv[2], 'rb') as f:
        print(uids(plistlib.loads(f.read())) == p)
else:
    print(json.dumps(resolve(p['$top']['root']), sort_keys=True))
)";

// Runs the script with `-c` and passes the archive paths as its arguments. It returns an empty
// string when python3 cannot be found, which each caller takes as the reason to skip; otherwise it
// returns the trimmed standard output.
QString runPython(const QStringList& files)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return {};
    QProcess process;
    process.start(python,
                  QStringList{QStringLiteral("-c"), QString::fromUtf8(kPythonReader)} + files);
    // The wait is capped at 30 seconds and its result is not checked; a non-zero exit code is
    // recorded as a failure, with the script's stderr attached.
    process.waitForFinished(30000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The path is returned even when the file could not be opened; that failure is recorded by the
// EXPECT inside.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A published archive: an NSMutableArray holding one string, written out as XML in a comment of
// Shairport Sync (github.com/mikebrady/shairport-sync, ap2_event_message_handler.c,
// prepareNSKeyedArchiver), an AirPlay receiver that builds it to talk to Apple devices.
const QByteArray kShairportArchive = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN"
  "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>$version</key>
  <integer>100000</integer>
  <key>$archiver</key>
  <string>NSKeyedArchiver</string>
  <key>$top</key>
  <dict>
    <key>root</key>
    <dict><key>CF$UID</key><integer>1</integer></dict>
  </dict>
  <key>$objects</key>
  <array>
    <string>$null</string>
    <dict>
      <key>NS.objects</key>
      <array>
        <dict><key>CF$UID</key><integer>2</integer></dict>
      </array>
      <key>$class</key>
      <dict><key>CF$UID</key><integer>3</integer></dict>
    </dict>
    <string>343F4AF7-9158-4466-AC59-250A1281FFD6</string>
    <dict>
      <key>$classname</key>
      <string>NSMutableArray</string>
      <key>$classes</key>
      <array>
        <string>NSMutableArray</string>
        <string>NSArray</string>
        <string>NSObject</string>
      </array>
    </dict>
  </array>
</dict>
</plist>
)";

const QString kShairportUuid = QStringLiteral("343F4AF7-9158-4466-AC59-250A1281FFD6");

} // namespace

// The root sits under the "root" key of the "$top" dictionary and is a one-element array, read
// with a bound of 10.
TEST(KeyedArchiveRoundTrip, ReadsAPublishedArchive)
{
    const auto archive = openOrFail(kShairportArchive);
    ASSERT_TRUE(archive);
    const auto root = archive->top().decodeArray(QStringLiteral("root"), 10);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->size(), 1u);
    EXPECT_EQ((*root)[0].toString(100), kShairportUuid);
    EXPECT_FALSE(archive->failed());
}

// Writes the same one-string mutable array. Given two files, the script turns the XML's {"CF$UID":
// n} dictionaries into UIDs and prints whether the two parsed trees are equal.
TEST(KeyedArchiveRoundTrip, WritesWhatThePublishedArchiveHolds)
{
    const auto ours = KeyedArchiver::archiveRoot(
        ArchiveArray(ArchiveArray::Class::MutableArray).appendString(kShairportUuid));
    ASSERT_TRUE(ours);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString answer =
        runPython({writeFile(dir, QStringLiteral("ours.bin"), *ours),
                   writeFile(dir, QStringLiteral("theirs.xml"), kShairportArchive)});
    // runPython returns an empty string only when python3 is missing, so an empty answer skips
    // rather than fails.
    if (answer.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // The same objects at the same indexes, compared by an independent reader.
    EXPECT_EQ(answer, QStringLiteral("True"));
}

// The script resolves every UID from "$top"/"root" and prints the object as JSON with sorted keys,
// so the expected string lists the keys alphabetically.
TEST(KeyedArchiveRoundTrip, AnIndependentReaderSeesTheSameObjects)
{
    const LambdaEncodable child(kChildClass, [](KeyedArchiver& a) {
        a.encodeData(QStringLiteral("color"), QByteArray::fromHex("00ff"));
    });
    const LambdaEncodable sample(kSampleClass, [&](KeyedArchiver& a) {
        // A float is written, so the JSON shows a real, 2.0, while "scale", written as an integer
        // number, prints as 100.
        a.encodeFloat(QStringLiteral("size"), 2);
        a.encodeBool(QStringLiteral("hasShadow"), true);
        a.encodePoints(QStringLiteral("handles"), std::vector<Point>{{1, 2}, {0.5, -3}});
        a.encodeNumber(QStringLiteral("scale"), qint64(100));
        a.encodeString(QStringLiteral("name"), QStringLiteral("Shot"));
        a.encodeObject(QStringLiteral("child"), child);
    });
    const auto bytes = KeyedArchiver::archiveRoot(sample);
    ASSERT_TRUE(bytes);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString json = runPython({writeFile(dir, QStringLiteral("a.bin"), *bytes)});
    if (json.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // Each handle is expected as an NSValue holding the point as a string and "NS.special" 1; %1
    // is filled with "{1, 2}" and then "{0.5, -3}".
    const QString point = QStringLiteral(R"({"$classes": ["NSValue", "NSObject"], )"
                                         R"("NS.pointval": "%1", "NS.special": 1})");
    EXPECT_EQ(json, QStringLiteral(
                        R"({"$classes": ["Sample", "NSObject"], )"
                        R"("child": {"$classes": ["Child", "NSObject"], "color": "00ff"}, )"
                        R"("handles": {"$classes": ["NSArray", "NSObject"], "NS.objects": [)") +
                        point.arg(QStringLiteral("{1, 2}")) + QStringLiteral(", ") +
                        point.arg(QStringLiteral("{0.5, -3}")) +
                        QStringLiteral(R"(]}, "hasShadow": true, "name": "Shot", "scale": 100, )"
                                       R"("size": 2.0})"));
}
