// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/X11Compositing.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace scrivlet {

// Asks the X server whether any client owns the compositing-manager selection of screen 0. This
// takes two blocking round trips: one to look up the atom, one to ask for the selection's owner.
bool X11Compositing::isActive()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Without an X11 connection the program is not on X11, so the answer is true, as the header
    // promises for other window systems.
    if (!x11 || !x11->connection())
        return true;
    xcb_connection_t* connection = x11->connection();
    // A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    // The only_if_exists flag (1) keeps the atom from being created. If no client has ever
    // interned the name, the reply's atom is none, which means no manager has claimed it.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()),
        nullptr);
    // A failed request counts as no compositing manager.
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    // A failed owner request, or no owning window, both answer false.
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

} // namespace scrivlet
