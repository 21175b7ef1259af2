// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/keyboard/KeyboardLayout.h"

namespace scrivlet::test {

// Makes KeyboardLayout::current() a keymap of the given XKB layout while it lives, so tests of
// key names do not depend on the keyboard of the machine running them.
class ScopedKeyboardLayout {
public:
    explicit ScopedKeyboardLayout(const QString& layout = QStringLiteral("us"))
    {
        KeyboardLayout::setCurrentForTesting(KeyboardLayout::fromNames(layout));
    }
    ~ScopedKeyboardLayout() { KeyboardLayout::setCurrentForTesting(nullptr); }
    ScopedKeyboardLayout(const ScopedKeyboardLayout&) = delete;
    ScopedKeyboardLayout& operator=(const ScopedKeyboardLayout&) = delete;
};

} // namespace scrivlet::test
