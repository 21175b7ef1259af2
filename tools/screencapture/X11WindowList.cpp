// SPDX-License-Identifier: GPL-3.0-or-later
#include "X11WindowList.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace scrivlet {

namespace {

// xcb replies are allocated with malloc and must be freed with free. A null reply stays null, and
// callers check for it.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* value)
{
    return Reply<T>(value, &std::free);
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // Passing only_if_exists = 1 yields XCB_ATOM_NONE when nobody has interned the name.
    // cardinals() treats that as an absent property.
    const auto r = reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A list of 32-bit values stored on `window` under `property`.
QList<quint32> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                         xcb_atom_t type, uint32_t maximum)
{
    QList<quint32> values;
    if (property == XCB_ATOM_NONE)
        return values;
    // The length argument counts 32-bit units, so `maximum` caps the number of values read.
    const auto r = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type, 0, maximum), nullptr));
    // A missing property or one of another format yields an empty list.
    if (!r || r->format != 32)
        return values;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    // The value length is given in bytes, so dividing by 4 gives the number of 32-bit values.
    const int count = xcb_get_property_value_length(r.get()) / 4;
    for (int i = 0; i < count; ++i)
        values.append(data[i]);
    return values;
}

// Left, right, top, bottom.
std::array<int, 4> extents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    // Anything other than exactly four values leaves the extents at zero, so the frame equals the
    // window itself.
    const QList<quint32> values = cardinals(c, window, property, XCB_ATOM_CARDINAL, 4);
    if (values.size() != 4)
        return {0, 0, 0, 0};
    return {int(values[0]), int(values[1]), int(values[2]), int(values[3])};
}

bool isViewable(xcb_connection_t* c, xcb_window_t window, bool skipOverrideRedirect)
{
    const auto r =
        reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!r || r->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    // Override-redirect windows are skipped only when the caller asks for it.
    return !(skipOverrideRedirect && r->override_redirect);
}

// The window's area in root coordinates, its border included.
std::optional<QRect> rootRect(xcb_connection_t* c, xcb_window_t window, xcb_window_t root)
{
    const auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    // Translating (0, 0) of the window gives the root position of its inner corner. The border is
    // then added outward.
    const auto origin = reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
    if (!geometry || !origin)
        return std::nullopt;
    const int border = geometry->border_width;
    // For example, an origin of (100, 50), border 1 and size 300×200 give (99, 49, 302×202).
    return QRect(origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                 geometry->height + 2 * border);
}

} // namespace

QList<X11WindowList::Window> X11WindowList::read(bool withoutShadow)
{
    QList<Window> windows;
    // A null display name makes xcb use the DISPLAY environment variable. This is a connection
    // separate from Qt's.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, so it is still disconnected before
    // returning.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return windows;
    }
    // Only the first screen's root window is used.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t stacking = atom(c, "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t frameExtents = atom(c, "_NET_FRAME_EXTENTS");
    const xcb_atom_t shadowExtents = atom(c, "_GTK_FRAME_EXTENTS");

    // Bottom to top, as both the stacking list and the query tree give them.
    const QList<quint32> clients = cardinals(c, root, stacking, XCB_ATOM_WINDOW, 1 << 16);
    // The stacking list is read with a cap of 65536 entries. If the atom is absent or the list is
    // empty, the code falls back to the query tree.
    if (!clients.isEmpty()) {
        for (const quint32 id : clients) {
            // Unmapped windows, such as minimised ones, are left out.
            if (!isViewable(c, id, false))
                continue;
            const auto rect = rootRect(c, id, root);
            if (!rect)
                continue;
            const auto [l, r, t, b] = extents(c, id, frameExtents);
            // Frame extents grow the rectangle. For example, extents (0, 0, 30, 0) raise the top
            // by a 30-pixel title bar.
            QRect frame = rect->adjusted(-l, -t, r, b);
            if (withoutShadow) {
                const auto [sl, sr, st, sb] = extents(c, id, shadowExtents);
                // Shadow extents shrink it again. A 20-pixel shadow on each side takes 20 off
                // every edge.
                frame.adjust(sl, st, -sr, -sb);
            }
            // prepend reverses the bottom-to-top order, so the list ends up top-most first. A
            // shadow larger than the window leaves an invalid rectangle, which is dropped.
            if (frame.isValid())
                windows.prepend({id, frame});
        }
    } else {
        const auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            const int count = xcb_query_tree_children_length(tree.get());
            for (int i = 0; i < count; ++i) {
                // Here, override-redirect children such as menus and tooltips are skipped.
                if (!isViewable(c, children[i], true))
                    continue;
                if (const auto rect = rootRect(c, children[i], root))
                    windows.prepend({children[i], *rect});
            }
        }
    }
    xcb_disconnect(c);
    return windows;
}

const X11WindowList::Window* X11WindowList::windowAt(const QList<Window>& windows,
                                                     const QPoint& point)
{
    // Because the list is top-most first, the first hit is the window the user sees at that point.
    for (const Window& window : windows)
        if (window.frame.contains(point))
            return &window;
    return nullptr;
}

} // namespace scrivlet
