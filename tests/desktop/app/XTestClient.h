// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace scrivlet::test {

// Another X client beside the program under test: it can act as an XEmbed tray and read the
// window states the window manager keeps.
class XTestClient {
public:
    XTestClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~XTestClient() { xcb_disconnect(m_connection); }
    XTestClient(const XTestClient&) = delete;
    XTestClient& operator=(const XTestClient&) = delete;

    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, quint16(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        std::free(reply);
        return a;
    }

    // Takes the tray selection of screen 0, as a tray of the XEmbed kind does, and tells the
    // clients that watch for trays.
    void becomeTray()
    {
        m_tray = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_tray, m_screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(m_connection, m_tray, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = m_screen->root;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = m_tray;
        xcb_send_event(m_connection, 0, m_screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&manager));
        xcb_flush(m_connection);
    }

    // The windows that asked the tray to dock them so far (the XEmbed "request dock" message).
    const std::vector<xcb_window_t>& dockRequests()
    {
        const xcb_atom_t opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                constexpr quint32 kRequestDock = 0;
                if (message->type == opcode && message->data.data32[1] == kRequestDock)
                    m_docked.push_back(message->data.data32[2]);
            }
            std::free(event);
        }
        return m_docked;
    }

    // The window manager's frame is the parent; the states sit on the client window itself.
    bool skipsTaskbar(xcb_window_t window)
    {
        std::vector<xcb_atom_t> states;
        auto* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
            nullptr);
        if (reply && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            states.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return std::find(states.begin(), states.end(), atom("_NET_WM_STATE_SKIP_TASKBAR")) !=
               states.end();
    }

private:
    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen;
    xcb_window_t m_tray = 0;
    std::vector<xcb_window_t> m_docked;
};

} // namespace scrivlet::test
