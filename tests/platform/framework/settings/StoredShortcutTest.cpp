// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/settings/StoredShortcut.h"

#include "platform/formats/archive/KeyedArchiveTestSupport.h"
#include "platform/formats/plist/PropertyList.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/keyboard/ModifierFlags.h"
#include "support/LogCapture.h"
#include "support/ScopedKeyboardLayout.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scrivlet;
using test::LambdaEncodable;

namespace {

// Both bits lie inside ModifierFlags::kMask, which the round trip below relies on.
constexpr quint32 kShiftCommand = ModifierFlags::kShift | ModifierFlags::kCommand;

// A record written by some other program: its own class name, the two keys as it chose to write
// them.
QByteArray foreignRecord(const QString& className, std::function<void(KeyedArchiver&)> encode)
{
    // The class chain puts the given name above NSObject, as StoredShortcut's own records do, so
    // only the class name and the encoded keys differ from a native record.
    const LambdaEncodable record({className, {QStringLiteral("NSObject")}}, std::move(encode));
    return *KeyedArchiver::archiveRoot(record);
}

class StoredShortcutTest : public ::testing::Test {
protected:
    // Held as a member so the layout is in place for the whole of each test, before any shortcut
    // is built.
    test::ScopedKeyboardLayout us;
};

} // namespace

TEST_F(StoredShortcutTest, RoundTripKeepsKeyCodeAndMaskedFlags)
{
    // 0x100 and 0x800000 lie outside the mask; the constructor drops them, so the stored record
    // only ever sees kShiftCommand.
    const Shortcut shortcut(23, kShiftCommand | 0x100 | 0x800000);
    EXPECT_EQ(shortcut.modifierFlags(), kShiftCommand) << "only the bits of the mask are kept";
    const auto data = StoredShortcut::data(shortcut);
    ASSERT_TRUE(data);
    EXPECT_EQ(StoredShortcut::fromData(*data), shortcut);
    // A default Shortcut, with no key and no flags, must survive the same round trip.
    EXPECT_EQ(StoredShortcut::fromData(*StoredShortcut::data(Shortcut())), Shortcut());
    // Any negative key code is collapsed to -1, which hasKey() treats as absent.
    EXPECT_FALSE(Shortcut(-7, 0).hasKey());
    EXPECT_EQ(Shortcut(-7, 0).keyCode(), -1);
}

TEST_F(StoredShortcutTest, StoredFormIsOneRecordWithTwoIntegers)
{
    const auto data = StoredShortcut::data(Shortcut(22, kShiftCommand));
    ASSERT_TRUE(data);
    // The bytes are opened as a plain property list, so the NSKeyedArchiver layout is checked
    // directly rather than through the reader under test.
    const auto read = PropertyList::readMap(*data);
    ASSERT_TRUE(read.map) << read.error.toStdString();
    const Value::Map& archive = *read.map;
    EXPECT_EQ(archive.at("$archiver"), Value("NSKeyedArchiver"));
    const Value::List* objects = archive.at("$objects").list();
    ASSERT_TRUE(objects);
    // Index 0 is the archiver's null placeholder, index 1 the record and index 2 its class
    // description; any further object would mean more was written than the two integers.
    ASSERT_EQ(objects->size(), 3u);
    const Value::Map* record = (*objects)[1].map();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->at("KeyCode"), Value(22));
    // Flags are compared as a 64-bit integer, the width in which the property list carries them.
    EXPECT_EQ(record->at("ModifierFlags"), Value(qint64(kShiftCommand)));
    const Value::Map* cls = (*objects)[2].map();
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->at("$classname"), Value(StoredShortcut::kClassName));
    EXPECT_EQ(cls->at("$classes"), Value(Value::List{StoredShortcut::kClassName, "NSObject"}));
}

TEST_F(StoredShortcutTest, RecordsOfAnyClassNameAreRead)
{
    // The reader ignores the class name: even NSArray or a one-letter name is accepted as long as
    // the two keys hold integers.
    for (const QString& name : {QStringLiteral("MASShortcut"), QStringLiteral("OtherShortcut"),
                                QStringLiteral("NSArray"), QStringLiteral("x")}) {
        const auto data = foreignRecord(name, [](KeyedArchiver& a) {
            a.encodeInt(QStringLiteral("KeyCode"), 26);
            // The test expects 0x120000 to read back as kShiftCommand, so foreign records use the
            // same bit layout as this one.
            a.encodeInt(QStringLiteral("ModifierFlags"), 0x120000);
        });
        EXPECT_EQ(StoredShortcut::fromData(data), Shortcut(26, kShiftCommand))
            << name.toStdString();
    }
}

TEST_F(StoredShortcutTest, ReadingEdgeCases)
{
    // Each case encodes a record under an arbitrary class name; expected is nullopt where the
    // whole record must be rejected rather than partly read.
    struct Case {
        const char* what;
        std::function<void(KeyedArchiver&)> encode;
        std::optional<Shortcut> expected;
    };
    const Case cases[] = {
        {"negative key code is no key",
         [](KeyedArchiver& a) {
             // Key code -1 is kept as no key, while the flags are still read.
             a.encodeInt("KeyCode", -1);
             a.encodeInt("ModifierFlags", 0x120000);
         },
         Shortcut(-1, kShiftCommand)},
        {"flags beyond the mask, written as a negative word",
         [](KeyedArchiver& a) {
             a.encodeInt("KeyCode", 28);
             // -1 sets every bit of the flag word; masking leaves exactly kMask, so bits out of
             // range are dropped instead of rejecting the record.
             a.encodeInt("ModifierFlags", -1);
         },
         Shortcut(28, ModifierFlags::kMask)},
        {"missing flags are none", [](KeyedArchiver& a) { a.encodeInt("KeyCode", 29); },
         Shortcut(29, 0)},
        {"missing key code is no key",
         [](KeyedArchiver& a) { a.encodeInt("ModifierFlags", 0x20000); },
         Shortcut(-1, ModifierFlags::kShift)},
        {"key code beyond 32 bits", [](KeyedArchiver& a) { a.encodeInt("KeyCode", 1LL << 40); },
         std::nullopt},
        {"key code of the wrong kind",
         [](KeyedArchiver& a) { a.encodeString("KeyCode", QStringLiteral("5")); }, std::nullopt},
        {"flags as a real",
         [](KeyedArchiver& a) {
             a.encodeInt("KeyCode", 23);
             // Flags must be an integer: a real makes the whole record unreadable rather than
             // being truncated.
             a.encodeDouble("ModifierFlags", 1.5);
         },
         std::nullopt},
    };
    // Each case goes through foreignRecord, so these readings hold for records from other writers
    // too.
    for (const Case& c : cases)
        EXPECT_EQ(StoredShortcut::fromData(foreignRecord("AnyName", c.encode)), c.expected)
            << c.what;
}

TEST_F(StoredShortcutTest, UnreadableDataGivesNoShortcutAndAReason)
{
    // Each entry fails at a different stage: no bytes, bytes that start like a binary property
    // list but are not one, a property list that is not a keyed archive, and keyed archives that
    // do not lead to a record.
    const QByteArray notRecords[] = {
        QByteArray(),
        QByteArray("bplist00 garbage"),
        *PropertyList::writeBinary(Value::Map{{"KeyCode", 23}}),
        test::xmlArchive(QStringLiteral("<string>a string is no record</string>")),
        test::xmlArchive({}, QStringLiteral("<key>other</key>") + test::uidXml(1)),
    };
    for (const QByteArray& data : notRecords) {
        QString error;
        // Every failure must give no shortcut at all and a non-empty reason.
        EXPECT_EQ(StoredShortcut::fromData(data, &error), std::nullopt)
            << data.left(40).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(StoredShortcutTest, StoredReadsTheSettingAndCountsUnreadableAsNone)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.plist")));
    // A key that was never set reads as no shortcut without counting as an error.
    EXPECT_EQ(StoredShortcut::read(defaults, "k"), std::nullopt);
    defaults.setValue("k", *StoredShortcut::data(Shortcut(22, kShiftCommand)));
    EXPECT_EQ(StoredShortcut::read(defaults, "k"), Shortcut(22, kShiftCommand));
    defaults.setValue("k", QByteArray("not an archive"));
    // Capture starts here so the earlier reads are not counted; the unreadable archive must log
    // exactly one line that names the key.
    test::LogCapture log;
    EXPECT_EQ(StoredShortcut::read(defaults, "k"), std::nullopt);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].text.startsWith("The shortcut stored under k cannot be read"));
    // A value of the wrong kind, a string rather than data, also reads as no shortcut.
    defaults.setValue("k", QStringLiteral("a string"));
    EXPECT_EQ(StoredShortcut::read(defaults, "k"), std::nullopt);
}
