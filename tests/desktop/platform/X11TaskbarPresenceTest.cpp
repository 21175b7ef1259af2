// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/X11TaskbarPresence.h"

#include "DesktopTestSupport.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace scrivlet;
using test::waitUntil;

namespace {

// Another X client: reads window states and takes the focus.
class XClient {
public:
    // Connects through DISPLAY, independent of Qt's connection, so it sees only what actually
    // reached the server.
    XClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~XClient() { xcb_disconnect(m_connection); }

    xcb_atom_t atom(const char* name)
    {
        // only_if_exists is 0, so the atom is created if missing. A failed reply answers 0.
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, quint16(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        std::free(reply);
        return a;
    }

    // The window manager's frame is the parent; the states sit on the client window itself.
    std::vector<xcb_atom_t> states(xcb_window_t window)
    {
        std::vector<xcb_atom_t> out;
        // long_length counts 4-byte units, so at most 64 atoms of type ATOM are read.
        auto* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
            nullptr);
        // A missing property or a different format gives an empty list. The value length is in
        // bytes, hence the division by 4.
        if (reply && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            out.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return out;
    }
    bool skipsTaskbar(xcb_window_t window)
    {
        const auto s = states(window);
        return std::find(s.begin(), s.end(), atom("_NET_WM_STATE_SKIP_TASKBAR")) != s.end();
    }

    void showFocusedWindow()
    {
        // This window belongs to the other client, so taking the focus with it counts as another
        // program's window.
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, 0, 0, 100,
                          100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        // Focus can be given only to a viewable window: wait until it is mapped.
        for (int i = 0; i < 200; ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (viewable)
                break;
            // Up to 200 polls of at most 10 ms each. Between polls, the program's own events are
            // handled while the window manager maps the window.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // If the window later becomes unviewable, focus reverts to PointerRoot.
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen;
};

} // namespace

TEST(X11TaskbarPresenceTest, HiddenProgramsWindowsSkipTheTaskbarAndComeBack)
{
    auto presence = X11TaskbarPresence::create();
    ASSERT_TRUE(presence);
    XClient other;
    EXPECT_TRUE(presence->isShown());

    // A window opened while hidden is never listed.
    presence->setShown(false);
    // A window created after hiding must get the state as well, not only windows that already
    // existed.
    QWidget opened;
    opened.resize(200, 100);
    opened.show();
    // winId forces a native window and gives the client window where _NET_WM_STATE is read.
    const auto id = xcb_window_t(opened.winId());
    EXPECT_TRUE(waitUntil([&] { return other.skipsTaskbar(id); }));

    // Showing again changes the mapped window through the window manager.
    presence->setShown(true);
    // The window is now mapped, so the change has to go through the window manager rather than a
    // property set before mapping.
    EXPECT_TRUE(waitUntil([&] { return !other.skipsTaskbar(id); }));

    // Hiding a mapped window.
    presence->setShown(false);
    EXPECT_TRUE(waitUntil([&] { return other.skipsTaskbar(id); }));
    presence->setShown(true);
    EXPECT_TRUE(waitUntil([&] { return !other.skipsTaskbar(id); }));
}

TEST(X11TaskbarPresenceTest, ActivateBringsTheProgramsWindowForward)
{
    auto presence = X11TaskbarPresence::create();
    ASSERT_TRUE(presence);
    QWidget window;
    window.resize(200, 100);
    window.show();
    // The program must hold the focus first, so that losing it is an observable change.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }));
    // Another program's window takes the focus.
    XClient other;
    other.showFocusedWindow();
    // No focus window means none of this program's windows has the focus any more.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == nullptr; }));
    // activate has to win the focus back from the other client's window.
    presence->activate();
    EXPECT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }));
}
