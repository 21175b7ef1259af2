// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>

namespace scrivlet {

// The top-level windows on an X11 display, read once before the capture overlays appear.
//
// Windows come from the window manager's stacking list (_NET_CLIENT_LIST_STACKING) and each
// rectangle includes the frame the manager draws around it (_NET_FRAME_EXTENTS), title bar
// included. Without a window manager the mapped children of the root window are used. Windows
// that draw their own decorations add an invisible shadow margin (_GTK_FRAME_EXTENTS), which
// is left out when asked. Rectangles are in the root window's pixels.
class X11WindowList {
public:
    struct Window {
        quint32 id = 0;
        QRect frame;
    };

    // The visible top-level windows, top-most first; empty when the display cannot be opened.
    static QList<Window> read(bool withoutShadow);
    // The top-most window of `windows` that contains `point`, or nullptr.
    static const Window* windowAt(const QList<Window>& windows, const QPoint& point);
};

} // namespace scrivlet
