// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/X11InputFocus.h"

#include <QGuiApplication>
#include <QSet>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace scrivlet {

namespace {

// Bounds the walk up the window tree: a window manager's frames nest a few levels deep.
constexpr int kMaxDepth = 16;

// The parent of `window`, or none at the root or when the window is gone.
xcb_window_t parentOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree)
        return XCB_WINDOW_NONE;
    xcb_window_t parent = tree->parent;
    if (parent == tree->root)
        parent = XCB_WINDOW_NONE;
    std::free(tree);
    return parent;
}

} // namespace

std::optional<bool> X11InputFocus::isInThisProgram()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (!reply)
        return std::nullopt;
    xcb_window_t window = reply->focus;
    std::free(reply);

    // Only windows that exist on the server: asking others for their id would make them.
    QSet<xcb_window_t> own;
    for (QWindow* w : QGuiApplication::allWindows()) {
        if (w->handle())
            own.insert(xcb_window_t(w->winId()));
    }
    // The focus may be in a window inside one of ours; none and the pointer's root are no one's.
    for (int depth = 0;
         depth < kMaxDepth && window != XCB_WINDOW_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT;
         ++depth) {
        if (own.contains(window))
            return true;
        window = parentOf(connection, window);
    }
    return false;
}

} // namespace scrivlet
