// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/input/Modifiers.h"

#include <QGuiApplication>

namespace scrivlet {

namespace {
std::optional<Qt::KeyboardModifiers>& testOverride()
{
    static std::optional<Qt::KeyboardModifiers> held;
    return held;
}
} // namespace

Qt::KeyboardModifiers Modifiers::current()
{
    if (testOverride())
        return *testOverride();
    // queryKeyboardModifiers asks the window system now; keyboardModifiers() would only give the
    // state of the last event Qt processed.
    return QGuiApplication::queryKeyboardModifiers();
}

bool Modifiers::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

void Modifiers::overrideForTesting(std::optional<Qt::KeyboardModifiers> held)
{
    testOverride() = held;
}

} // namespace scrivlet
