// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the start-up benchmark reads off the X server: whether the screen shows a colour (a
// picture, a window painted one colour, the capture overlay dimming a known backdrop), and
// whether the tray hosts a process's icon. Plain xcb, so it adds nothing to what it watches.

#include <QColor>
#include <QString>

#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace scrivlet::bench {

// A colour the screen is told apart by, with a name for the programs that paint it.
struct Marker {
    QColor colour;
    QString name;
};

class ScreenWatch {
public:
    ScreenWatch() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection)) {
            std::fputs("startup: no X server; run it under tests/support/desktop-session.sh\n",
                       stderr);
            std::exit(2);
        }
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~ScreenWatch() { xcb_disconnect(m_connection); }
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;

    int width() const { return m_screen->width_in_pixels; }
    int height() const { return m_screen->height_in_pixels; }

    // Whether at least `needed` of nine blocks on a grid over the screen are mostly `marker`.
    bool shows(const Marker& marker, int needed = 3)
    {
        constexpr int kBlock = 24;
        int matching = 0;
        for (int gx = 1; gx <= 3; ++gx) {
            for (int gy = 1; gy <= 3; ++gy) {
                const int x = width() * gx / 4 - kBlock / 2;
                const int y = height() * gy / 4 - kBlock / 2;
                if (blockMatches(x, y, kBlock, marker.colour))
                    ++matching;
            }
        }
        return matching >= needed;
    }

    // Paints the root window one colour: what shows where no window is, so a picture of the
    // whole screen (the capture overlay's) is known in advance.
    void setBackdrop(const QColor& colour)
    {
        const uint32_t pixel = (uint32_t(colour.red()) << 16) | (uint32_t(colour.green()) << 8) |
                               uint32_t(colour.blue());
        xcb_change_window_attributes(m_connection, m_screen->root, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(m_connection, 0, m_screen->root, 0, 0, 0, 0);
        sync();
    }

    bool hasTray() { return selectionOwner() != XCB_WINDOW_NONE; }

    // Whether the tray (XEmbed) hosts an icon window of `pid`: a shown window of `pid` sits
    // inside a window of the process that holds the tray selection.
    bool hostsTrayIconOf(pid_t pid)
    {
        const xcb_window_t owner = selectionOwner();
        if (owner == XCB_WINDOW_NONE)
            return false;
        const std::vector<uint32_t> host = cardinals(owner, atom("_NET_WM_PID"));
        if (host.size() != 1)
            return false;
        // The host's windows may sit in a frame of the window manager: one level below too.
        for (const xcb_window_t top : children(m_screen->root)) {
            std::vector<xcb_window_t> candidates{top};
            for (const xcb_window_t child : children(top))
                candidates.push_back(child);
            for (const xcb_window_t window : candidates) {
                if (cardinals(window, atom("_NET_WM_PID")) == host && holdsWindowOf(window, pid, 4))
                    return true;
            }
        }
        return false;
    }

private:
    // Waits until the server has done what was sent.
    void sync()
    {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    bool blockMatches(int x, int y, int size, const QColor& colour)
    {
        auto* reply = xcb_get_image_reply(m_connection,
                                          xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                        m_screen->root, int16_t(x), int16_t(y),
                                                        uint16_t(size), uint16_t(size), ~0u),
                                          nullptr);
        if (!reply)
            return false;
        const int length = xcb_get_image_data_length(reply);
        const uint8_t* data = xcb_get_image_data(reply);
        int close = 0;
        for (int i = 0; i + 3 < length; i += 4) {
            // 24-bit visuals come as blue, green, red, unused.
            if (std::abs(data[i + 2] - colour.red()) < 40 &&
                std::abs(data[i + 1] - colour.green()) < 40 &&
                std::abs(data[i] - colour.blue()) < 40)
                ++close;
        }
        std::free(reply);
        return close * 2 >= length / 4;
    }

    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    xcb_window_t selectionOwner()
    {
        auto* reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, atom("_NET_SYSTEM_TRAY_S0")),
            nullptr);
        const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return owner;
    }

    std::vector<uint32_t> cardinals(xcb_window_t window, xcb_atom_t property)
    {
        auto* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 16), nullptr);
        std::vector<uint32_t> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    std::vector<xcb_window_t> children(xcb_window_t window)
    {
        auto* reply =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        std::vector<xcb_window_t> result;
        if (reply) {
            const xcb_window_t* list = xcb_query_tree_children(reply);
            result.assign(list, list + xcb_query_tree_children_length(reply));
        }
        std::free(reply);
        return result;
    }

    bool isShown(xcb_window_t window)
    {
        auto* reply = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    }

    bool holdsWindowOf(xcb_window_t window, pid_t pid, int depth)
    {
        if (depth == 0)
            return false;
        for (const xcb_window_t child : children(window)) {
            const std::vector<uint32_t> client = cardinals(child, atom("_NET_WM_PID"));
            if (client.size() == 1 && client.front() == uint32_t(pid) && isShown(child))
                return true;
            if (holdsWindowOf(child, pid, depth - 1))
                return true;
        }
        return false;
    }

    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen;
};

} // namespace scrivlet::bench
