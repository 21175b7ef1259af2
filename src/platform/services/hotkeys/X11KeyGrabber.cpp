// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/hotkeys/X11KeyGrabber.h"

#include "platform/base/core/Log.h"
#include "platform/services/keyboard/KeyboardLayout.h"
#include "platform/services/keyboard/ModifierFlags.h"

#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>

namespace scrivlet {

namespace {

const QString kCategory = QStringLiteral("shortcuts");

// The masks most servers use, for a server whose modifier map says otherwise nothing.
constexpr quint16 kDefaultAltMask = XCB_MOD_MASK_1;
constexpr quint16 kDefaultNumLockMask = XCB_MOD_MASK_2;
constexpr quint16 kDefaultSuperMask = XCB_MOD_MASK_4;

} // namespace

std::unique_ptr<X11KeyGrabber> X11KeyGrabber::create()
{
    // qGuiApp is null before the application exists, and the X11 interface is null on any other
    // platform, so create() returns nullptr in both cases.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    xcb_connection_t* connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // A setup with no screens leaves no root window to grab on; otherwise the first screen's root
    // is used.
    if (!screens.rem)
        return nullptr;
    return std::make_unique<X11KeyGrabber>(connection, screens.data->root,
                                           KeyboardLayout::current());
}

X11KeyGrabber::X11KeyGrabber(xcb_connection_t* connection, quint32 rootWindow,
                             const KeyboardLayout& layout)
    : m_connection(connection), m_root(rootWindow), m_layout(layout), m_altMask(kDefaultAltMask),
      m_superMask(kDefaultSuperMask), m_numLockMask(kDefaultNumLockMask)
{
    // The masks must be known before the filter is installed and before any grab, since grabFor
    // and nativeEventFilter read them.
    findModifierMasks();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11KeyGrabber::~X11KeyGrabber()
{
    // The application may already be gone when the grabber is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const auto& [id, grab] : m_grabs)
        ungrab(grab);
    // xcb buffers requests, so the flush makes sure the ungrabs reach the server before the
    // grabber goes away.
    xcb_flush(m_connection);
}

// The server's modifier map says which keycodes set each of the eight modifiers; the keymap says
// which keys those are.
void X11KeyGrabber::findModifierMasks()
{
    xcb_get_modifier_mapping_reply_t* reply = xcb_get_modifier_mapping_reply(
        m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
    // Without a reply the default masks stay in use.
    if (!reply)
        return;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    // The keycodes form eight rows of perModifier entries, in the order Shift, Lock, Control, Mod1
    // to Mod5; with 4 per modifier, Mod1's row is codes[12..15].
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 3; modifier < 8; ++modifier) { // Mod1 to Mod5
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            // A zero keycode marks an unused slot in a row.
            if (code == 0)
                continue;
            const xkb_keysym_t* syms = nullptr;
            // Only the first level of the first layout is read, which is where Alt, Super and Num
            // Lock normally sit.
            const int count =
                xkb_keymap_key_get_syms_by_level(m_layout.keymap(), code, 0, 0, &syms);
            for (int s = 0; s < count; ++s) {
                // For example, row 3 gives 0x08, which is Mod1, and row 5 gives 0x20, which is
                // Mod3. If one key sits in several rows, the last row wins.
                const auto mask = quint16(1u << modifier);
                if (syms[s] == XKB_KEY_Num_Lock)
                    m_numLockMask = mask;
                else if (syms[s] == XKB_KEY_Alt_L || syms[s] == XKB_KEY_Alt_R)
                    m_altMask = mask;
                else if (syms[s] == XKB_KEY_Super_L || syms[s] == XKB_KEY_Super_R)
                    m_superMask = mask;
            }
        }
    }
    std::free(reply);
}

std::optional<X11KeyGrabber::Grab> X11KeyGrabber::grabFor(const Shortcut& shortcut) const
{
    if (!shortcut.hasKey())
        return std::nullopt;
    const auto keycode = m_layout.keycode(shortcut.keyCode());
    // Core X keycodes are eight bits, so a larger keycode cannot be grabbed.
    if (!keycode || *keycode > 255)
        return std::nullopt;
    // Lock and Num Lock are left out here; variants() adds them when grabbing.
    quint16 modifiers = 0;
    const quint32 flags = shortcut.modifierFlags();
    if (flags & ModifierFlags::kShift)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (flags & ModifierFlags::kCommand)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (flags & ModifierFlags::kOption)
        modifiers |= m_altMask;
    if (flags & ModifierFlags::kControl)
        modifiers |= m_superMask;
    return Grab{quint8(*keycode), modifiers};
}

std::array<quint16, 4> X11KeyGrabber::variants(quint16 modifiers) const
{
    // With Alt on Mod1 and Num Lock on Mod2, Control+Alt (0x0C) gives 0x0C, 0x0E, 0x1C and 0x1E.
    return {modifiers, quint16(modifiers | XCB_MOD_MASK_LOCK), quint16(modifiers | m_numLockMask),
            quint16(modifiers | XCB_MOD_MASK_LOCK | m_numLockMask)};
}

bool X11KeyGrabber::grab(const Grab& grab)
{
    // All four requests go out before the first answer is awaited.
    std::array<xcb_void_cookie_t, 4> cookies{};
    const auto masks = variants(grab.modifiers);
    for (size_t i = 0; i < masks.size(); ++i) {
        // Presses go to the root window even when one of our own windows has the focus, so a
        // shortcut always runs its command once and never also reaches a menu.
        cookies[i] = xcb_grab_key_checked(m_connection, 0, m_root, masks[i], grab.keycode,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool ok = true;
    for (const xcb_void_cookie_t& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            ok = false;
            std::free(error);
        }
    }
    // A partial grab is undone, so no variant stays grabbed. For example, the server answers
    // BadAccess when another client already holds one of the combinations.
    if (!ok)
        ungrab(grab);
    return ok;
}

void X11KeyGrabber::ungrab(const Grab& grab)
{
    for (const quint16 mask : variants(grab.modifiers))
        xcb_ungrab_key(m_connection, grab.keycode, m_root, mask);
}

bool X11KeyGrabber::registerShortcut(const QString& id, const QString&, const Shortcut& shortcut)
{
    // An earlier grab for this id is released first, unless another id still shares it.
    unregisterShortcut(id);
    const auto wanted = grabFor(shortcut);
    if (!wanted) {
        Log::warning(kCategory,
                     QStringLiteral("The shortcut for %1 has no key on this keyboard").arg(id));
        return false;
    }
    // Two ids with the same key and modifiers share one grab on the server, so the second id does
    // not grab again.
    const bool shared = std::any_of(m_grabs.begin(), m_grabs.end(),
                                    [&](const auto& entry) { return entry.second == *wanted; });
    if (!shared && !grab(*wanted)) {
        // Sends the ungrab that the failed grab() queued.
        xcb_flush(m_connection);
        Log::warning(kCategory,
                     QStringLiteral("The shortcut for %1 is taken by another program").arg(id));
        return false;
    }
    m_grabs[id] = *wanted;
    return true;
}

void X11KeyGrabber::unregisterShortcut(const QString& id)
{
    const auto it = m_grabs.find(id);
    if (it == m_grabs.end())
        return;
    const Grab old = it->second;
    m_grabs.erase(it);
    // The server grab stays in place while another id still uses it.
    const bool stillUsed = std::any_of(m_grabs.begin(), m_grabs.end(),
                                       [&](const auto& entry) { return entry.second == old; });
    if (!stillUsed) {
        ungrab(old);
        xcb_flush(m_connection);
    }
}

bool X11KeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Only xcb events can be grabbed presses, and with no grabs there is nothing to catch.
    if (eventType != "xcb_generic_event_t" || m_grabs.empty())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The mask clears the bit that marks events sent with SendEvent, so those are matched too.
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // Passive grabs with owner_events off report the root window, which tells our grabs apart from
    // ordinary key events.
    if (key->event != m_root)
        return false;
    // Lock and Num Lock are masked out, so all four grabbed variants match the stored modifiers:
    // Control+Alt with Num Lock on has state 0x1C, which masks to 0x0C.
    const quint16 relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | m_altMask | m_superMask;
    const Grab pressed{key->detail, quint16(key->state & relevant)};
    for (const auto& [id, grab] : m_grabs) {
        if (grab == pressed) {
            // The release of a grabbed key is consumed too, but only a press activates.
            if (type == XCB_KEY_PRESS) {
                // The id is copied into the lambda because m_grabs may change before the next
                // turn.
                QTimer::singleShot(0, this, [this, id = id] { activate(id); });
            }
            // Returning true stops Qt from handling the key event as well.
            return true;
        }
    }
    return false;
}

} // namespace scrivlet
