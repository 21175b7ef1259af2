// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyboardGrabs.h"

#include <cstdlib>
#include <memory>

namespace scrivlet::e2e {

namespace {

// xcb hands every reply and error back as memory from malloc that the caller must release with
// free. This deleter makes a Reply do that on every return path.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The X protocol's error for a grab another client holds.
constexpr quint8 kBadAccess = 10;

} // namespace

// A null display name connects to the display that DISPLAY names. When the connection fails,
// m_root stays 0, and both queries then answer false without sending anything.
KeyboardGrabs::KeyboardGrabs() : m_connection(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(m_connection) == 0)
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

KeyboardGrabs::~KeyboardGrabs()
{
    xcb_disconnect(m_connection);
}

// Fetches the whole keyboard mapping, from min_keycode to max_keycode. It answers the first
// keycode whose first keysym is `keysym`, or 0 when there is none or the request fails. X keycodes
// start at 8 or above, so 0 never names a key.
xcb_keycode_t KeyboardGrabs::keycodeOf(quint32 keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    // Since min_keycode is at least 8 and max_keycode at most 255, count is at most 248 (8..255),
    // so the quint8 cast keeps it whole.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, quint8(count)),
        nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    for (int i = 0; i < count; ++i) {
        // Row i of the table starts at i * keysyms_per_keycode. Only its first column, the
        // unshifted keysym, is compared, so a keysym reachable only through a shift level gives 0.
        if (keysyms[qsizetype(i) * perKeycode] == keysym)
            return xcb_keycode_t(setup->min_keycode + i);
    }
    return 0;
}

bool KeyboardGrabs::isKeyTaken(quint32 keysym, quint16 modifiers)
{
    if (!m_root)
        return false;
    const xcb_keycode_t keycode = keycodeOf(keysym);
    if (keycode == 0)
        return false;
    // Tries a passive grab of the key on the root window. xcb_request_check waits for the server's
    // verdict and answers null when the grab succeeded.
    const Reply<xcb_generic_error_t> error(xcb_request_check(
        m_connection, xcb_grab_key_checked(m_connection, 0, m_root, modifiers, keycode,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    // Only BadAccess means another client holds that key with those modifiers. Any other error
    // answers false.
    if (error)
        return error->error_code == kBadAccess;
    // The grab succeeded, so it is released at once. The flush sends the unchecked ungrab, which
    // would otherwise sit in the output buffer and keep the key held.
    xcb_ungrab_key(m_connection, keycode, m_root, modifiers);
    xcb_flush(m_connection);
    return false;
}

bool KeyboardGrabs::isKeyboardTaken()
{
    if (!m_root)
        return false;
    // An active grab of the whole keyboard fails with ALREADY_GRABBED while another client holds
    // it.
    const Reply<xcb_grab_keyboard_reply_t> grab(
        xcb_grab_keyboard_reply(m_connection,
                                xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr));
    if (grab && grab->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        // A round trip makes sure the server has processed the ungrab before this answers. Freeing
        // a null reply does nothing.
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        return false;
    }
    // A failed request or any other status, such as FROZEN or NOT_VIEWABLE, answers false.
    return grab && grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

} // namespace scrivlet::e2e
