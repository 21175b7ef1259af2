// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/keyboard/KeyboardLayout.h"
#include "platform/services/keyboard/KeyPositions.h"
#include "platform/services/keyboard/ModifierFlags.h"

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// One key position under its stored key code and its XKB position name, with what the US layout
// gives for it.
struct PositionCase {
    int keyCode;
    const char* xkbName;
    quint32 usKeycode; // the evdev keycode plus 8, as X numbers it
    Qt::Key usKey;
};

// The four capture shortcuts, Bring to Front, and keys of every kind the table holds.
const PositionCase kPositions[] = {
    {23, "AE05", 14, Qt::Key_5},      {22, "AE06", 15, Qt::Key_6},
    {26, "AE07", 16, Qt::Key_7},      {28, "AE08", 17, Qt::Key_8},
    {29, "AE10", 19, Qt::Key_0},      {0, "AC01", 38, Qt::Key_A},
    {6, "AB01", 52, Qt::Key_Z},       {43, "AB08", 59, Qt::Key_Comma},
    {53, "ESC", 9, Qt::Key_Escape},   {51, "BKSP", 22, Qt::Key_Backspace},
    {36, "RTRN", 36, Qt::Key_Return}, {49, "SPCE", 65, Qt::Key_Space},
    {122, "FK01", 67, Qt::Key_F1},    {111, "FK12", 96, Qt::Key_F12},
    {123, "LEFT", 113, Qt::Key_Left}, {117, "DELE", 119, Qt::Key_Delete},
};

} // namespace

// The mapping must hold in both directions for every listed position.
TEST(KeyPositionsTest, StoredKeyCodesAndXkbNamesNameTheSamePositions)
{
    for (const PositionCase& c : kPositions) {
        EXPECT_EQ(KeyPositions::xkbName(c.keyCode), QByteArray(c.xkbName)) << c.keyCode;
        EXPECT_EQ(KeyPositions::keyCode(c.xkbName), c.keyCode) << c.xkbName;
    }
    // A code with no position, a negative code and an unknown name all give nullopt.
    EXPECT_EQ(KeyPositions::xkbName(52), std::nullopt) << "52 names no key";
    EXPECT_EQ(KeyPositions::xkbName(-1), std::nullopt);
    EXPECT_EQ(KeyPositions::keyCode("XXXX"), std::nullopt);
}

TEST(KeyboardLayoutTest, UsLayoutGivesEvdevKeycodesAndTheKeysTheyType)
{
    // fromNames builds a layout from its name; the result is empty when it cannot.
    const auto us = KeyboardLayout::fromNames(QStringLiteral("us"));
    ASSERT_TRUE(us);
    for (const PositionCase& c : kPositions) {
        // keycode and keyCode are inverses between the stored code and the X keycode, and qtKey
        // gives what the position types without modifiers.
        EXPECT_EQ(us->keycode(c.keyCode), c.usKeycode) << c.keyCode;
        EXPECT_EQ(us->keyCode(c.usKeycode), c.keyCode) << c.keyCode;
        EXPECT_EQ(us->qtKey(c.keyCode), c.usKey) << c.keyCode;
    }
    // -1 has no keycode and 200 no key.
    EXPECT_EQ(us->keycode(-1), std::nullopt);
    EXPECT_EQ(us->qtKey(200), std::nullopt);
}

TEST(KeyboardLayoutTest, OtherLayoutsNameTheKeyAtThePositionByWhatItTypesThere)
{
    const auto de = KeyboardLayout::fromNames(QStringLiteral("de"));
    ASSERT_TRUE(de);
    // qtKey reads the layout, so one position is named by different keys in different layouts.
    EXPECT_EQ(de->qtKey(6), Qt::Key_Y) << "the US Z position types y on a German keyboard";
    EXPECT_EQ(de->qtKey(16), Qt::Key_Z);
    EXPECT_EQ(de->qtKey(23), Qt::Key_5);
    const auto fr = KeyboardLayout::fromNames(QStringLiteral("fr"));
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->qtKey(0), Qt::Key_Q) << "AZERTY";
    EXPECT_EQ(fr->qtKey(23), Qt::Key_ParenLeft) << "digits need Shift on AZERTY";
    // keycode gives the same number as in the US layout, because it names the position, not what
    // it types.
    EXPECT_EQ(fr->keycode(23), 14u) << "the position is the same key";
}

TEST(KeyboardLayoutTest, KeysymNamesAreTheXkbOnes)
{
    const auto us = KeyboardLayout::fromNames(QStringLiteral("us"));
    ASSERT_TRUE(us);
    // keysymName gives the XKB keysym names, such as a lowercase a and Escape.
    EXPECT_EQ(KeyboardLayout::keysymName(*us->keysym(23)), QStringLiteral("5"));
    EXPECT_EQ(KeyboardLayout::keysymName(*us->keysym(0)), QStringLiteral("a"));
    EXPECT_EQ(KeyboardLayout::keysymName(*us->keysym(53)), QStringLiteral("Escape"));
}

TEST(ModifierFlagsTest, CommandIsCtrlControlIsMetaOptionIsAlt)
{
    EXPECT_EQ(ModifierFlags::toQt(ModifierFlags::kCommand), Qt::ControlModifier);
    EXPECT_EQ(ModifierFlags::toQt(ModifierFlags::kControl), Qt::MetaModifier);
    EXPECT_EQ(ModifierFlags::toQt(ModifierFlags::kOption), Qt::AltModifier);
    EXPECT_EQ(ModifierFlags::toQt(ModifierFlags::kShift), Qt::ShiftModifier);
    EXPECT_EQ(ModifierFlags::toQt(0x120000), Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(ModifierFlags::toQt(0x10000 | 0x200000), Qt::NoModifier) << "bits outside the mask";
    // Each value from 0 up to kMask in steps of 0x20000 must come back from a round trip through
    // Qt, masked by kMask.
    for (quint32 flags = 0; flags <= ModifierFlags::kMask; flags += 0x20000)
        EXPECT_EQ(ModifierFlags::fromQt(ModifierFlags::toQt(flags)), flags & ModifierFlags::kMask);
    // Qt's keypad flag has no counterpart and is dropped.
    EXPECT_EQ(ModifierFlags::fromQt(Qt::KeypadModifier | Qt::ShiftModifier), ModifierFlags::kShift);
}
