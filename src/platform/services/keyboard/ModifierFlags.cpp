// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/keyboard/ModifierFlags.h"

#include <array>
#include <utility>

namespace scrivlet {

namespace {
// Both directions walk these same rows, so a round trip keeps exactly these four bits. Command and
// Control cross over: kCommand | kShift (0x120000) becomes Ctrl+Shift, and kControl becomes Meta.
constexpr std::array<std::pair<quint32, Qt::KeyboardModifier>, 4> kPairs{{
    {ModifierFlags::kShift, Qt::ShiftModifier},
    {ModifierFlags::kControl, Qt::MetaModifier},
    {ModifierFlags::kOption, Qt::AltModifier},
    {ModifierFlags::kCommand, Qt::ControlModifier},
}};
} // namespace

// Bits outside the table, including any that kMask would drop, add nothing to the result.
Qt::KeyboardModifiers ModifierFlags::toQt(quint32 flags)
{
    Qt::KeyboardModifiers out;
    for (const auto& [flag, qt] : kPairs) {
        if (flags & flag)
            out |= qt;
    }
    return out;
}

quint32 ModifierFlags::fromQt(Qt::KeyboardModifiers modifiers)
{
    quint32 out = 0;
    for (const auto& [flag, qt] : kPairs) {
        if (modifiers.testFlag(qt))
            out |= flag;
    }
    return out;
}

} // namespace scrivlet
