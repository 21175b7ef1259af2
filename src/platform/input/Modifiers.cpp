// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/input/Modifiers.h"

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

void Modifiers::overrideForTesting(std::optional<Qt::KeyboardModifiers> held)
{
    testOverride() = held;
}

} // namespace scrivlet
