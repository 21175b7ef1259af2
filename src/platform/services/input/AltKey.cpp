// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/input/AltKey.h"

#include "platform/services/input/Modifiers.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace scrivlet {

namespace {

constexpr unsigned kLeft = 1;
constexpr unsigned kRight = 2;

unsigned bitForScanCode(quint32 scanCode)
{
    if (scanCode == AltKey::kLeftAltScanCode)
        return kLeft;
    if (scanCode == AltKey::kRightAltScanCode)
        return kRight;
    return 0;
}

// The Alt keys held now according to the X server, or nullopt away from X11.
std::optional<unsigned> queryX11()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    xcb_query_keymap_reply_t* reply =
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (!reply)
        return std::nullopt;
    // One bit per key code, eight to a byte.
    const auto isDown = [reply](quint32 code) { return (reply->keys[code / 8] >> (code % 8)) & 1; };
    unsigned held = 0;
    if (isDown(AltKey::kLeftAltScanCode))
        held |= kLeft;
    if (isDown(AltKey::kRightAltScanCode))
        held |= kRight;
    std::free(reply);
    return held;
}

} // namespace

unsigned& AltKey::heldKeys()
{
    static unsigned held = 0;
    return held;
}

bool AltKey::setKeyHeld(quint32 scanCode, bool held)
{
    const unsigned bit = bitForScanCode(scanCode);
    if (bit == 0)
        return false;
    heldKeys() = held ? (heldKeys() | bit) : (heldKeys() & ~bit);
    return true;
}

void AltKey::resync()
{
    if (const std::optional<unsigned> held = queryX11()) {
        heldKeys() = *held;
        return;
    }
    // Without the key map only the modifier is known; it cannot tell which Alt is down.
    heldKeys() = Modifiers::isOptionDown() ? kLeft : 0;
}

} // namespace scrivlet
