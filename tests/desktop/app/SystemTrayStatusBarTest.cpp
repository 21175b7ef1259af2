// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/status/SystemTrayStatusBar.h"

#include "../platform/DesktopTestSupport.h"

#include <QMenu>
#include <QPixmap>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace scrivlet;
using test::waitUntil;

namespace {

// Another X client that can act as a tray.
class XClient {
public:
    // Opens its own connection to the default display and keeps the first screen, so the tray is a
    // client separate from the program under test.
    XClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~XClient() { xcb_disconnect(m_connection); }

    xcb_atom_t atom(const char* name)
    {
        // With only_if_exists at 0 the server creates the atom if it is missing. A missing reply
        // gives 0, and the reply is released with free.
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, quint16(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        std::free(reply);
        return a;
    }

    // Takes the tray selection of screen 0, as a tray of the XEmbed kind does.
    void becomeTray()
    {
        // A 1x1 input-only window is enough to own a selection, and it is never mapped.
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(m_connection, window, selection, XCB_CURRENT_TIME);
        // The MANAGER message on the root window carries the time, the selection and the owner
        // window in its first three words. Clients that watch for a tray learn of the new owner
        // from it.
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = m_screen->root;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = window;
        xcb_send_event(m_connection, 0, m_screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&manager));
        // Nothing reaches the server until the flush.
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen;
};

} // namespace

TEST(SystemTrayStatusBarTest, AvailableOnlyWhenTheDesktopHasATray)
{
    SystemTrayStatusBar bar;
    // The bar must report no tray before the helper client takes the selection.
    EXPECT_FALSE(bar.isAvailable()) << "openbox alone has no tray";
    XClient tray;
    tray.becomeTray();
    EXPECT_TRUE(waitUntil([&] { return bar.isAvailable(); }));

    QMenu menu;
    menu.addAction(QStringLiteral("Crosshair Snapshot"));
    // Once a tray exists, the test checks only that an item can be made and given a menu, a
    // tooltip and an icon.
    auto item = bar.makeItem();
    ASSERT_TRUE(item);
    item->setMenu(&menu);
    item->setToolTip(QStringLiteral("Scrivlet"));
    QPixmap icon(16, 16);
    icon.fill(Qt::black);
    item->setIcon(QIcon(icon));
}
