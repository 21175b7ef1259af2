// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/input/InputOrigin.h"
#include "platform/services/input/Modifiers.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

// Press and release are sent straight to target, not queued; InputOrigin sees them through the
// filter that install sets up.
void sendKey(QObject& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(&target, &release);
}

// Only a press is sent, which is enough to mark mouse input.
void sendClick(QObject& target)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &press);
}

TEST(InputOrigin, RecordsWhetherTheLatestInputWasAKeyOrTheMouse)
{
    InputOrigin::install();
    InputOrigin::install(); // idempotent: still one filter
    QObject target;
    sendClick(target);
    EXPECT_EQ(InputOrigin::current(), InputKind::Mouse);
    sendKey(target, Qt::Key_Return, Qt::ControlModifier);
    // A key with a modifier counts as key input, and the click after it turns the origin back to
    // the mouse.
    EXPECT_TRUE(InputOrigin::isKeyDown());
    sendClick(target);
    EXPECT_FALSE(InputOrigin::isKeyDown());
}

TEST(InputOrigin, AModifierPressedAloneIsNotAKeyAction)
{
    InputOrigin::install();
    QObject target;
    // Each key that counts as a modifier, Caps Lock and the left Super key included, must leave
    // the origin at Mouse from the click before it.
    for (const int key : {Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Control, Qt::Key_Meta, Qt::Key_AltGr,
                          Qt::Key_CapsLock, Qt::Key_Super_L}) {
        sendClick(target);
        sendKey(target, key);
        EXPECT_EQ(InputOrigin::current(), InputKind::Mouse) << key;
        EXPECT_TRUE(Modifiers::isModifierKey(key)) << key;
    }
    EXPECT_FALSE(Modifiers::isModifierKey(Qt::Key_C));
}

TEST(InputOrigin, TestsCanStateTheOrigin)
{
    // The override wins over real input: a click still reads as a key until the override is
    // cleared with nullopt.
    InputOrigin::overrideForTesting(InputKind::Key);
    QObject target;
    sendClick(target);
    EXPECT_TRUE(InputOrigin::isKeyDown());
    InputOrigin::overrideForTesting(std::nullopt);
    // Once cleared, the last real input, the click, shows through again.
    EXPECT_EQ(InputOrigin::current(), InputKind::Mouse);
}

} // namespace
} // namespace scrivlet
