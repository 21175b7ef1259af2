// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/keyboard/Shortcut.h"

#include "platform/services/keyboard/ModifierFlags.h"
#include "support/ScopedKeyboardLayout.h"

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

constexpr quint32 kShiftCommand = ModifierFlags::kShift | ModifierFlags::kCommand;

// Each test runs with the US layout set for its whole length, so keySequence without a layout
// reads US keys.
class ShortcutTest : public ::testing::Test {
protected:
    test::ScopedKeyboardLayout us;
};

} // namespace

TEST_F(ShortcutTest, KeySequenceFollowsTheLayoutAndTheModifierMapping)
{
    // Command becomes Ctrl, and key code 23 types 5 on the US layout.
    EXPECT_EQ(Shortcut(23, kShiftCommand).keySequence(),
              QKeySequence(QStringLiteral("Ctrl+Shift+5")));
    EXPECT_EQ(Shortcut(0, ModifierFlags::kControl | ModifierFlags::kOption).keySequence(),
              QKeySequence(QStringLiteral("Meta+Alt+A")));
    // A key code of -1, or one with no key, gives an empty sequence rather than one of modifiers
    // only.
    EXPECT_TRUE(Shortcut(-1, kShiftCommand).keySequence().isEmpty());
    EXPECT_TRUE(Shortcut(52, kShiftCommand).keySequence().isEmpty()) << "no key at 52";
    const auto de = KeyboardLayout::fromNames(QStringLiteral("de"));
    // An explicit layout is used instead of the US one: position 6 types Y on the German layout.
    EXPECT_EQ(Shortcut(6, ModifierFlags::kCommand).keySequence(*de),
              QKeySequence(QStringLiteral("Ctrl+Y")));
}
