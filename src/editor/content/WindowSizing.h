// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Rect.h"
#include "platform/base/geometry/Size.h"

class QWidget;

namespace scrivlet {

// Sizing an editor window to the picture it shows: the picture plus a margin, within the screen
// and never below the window's minimum, each axis decided on its own; and keeping the window's
// frame inside the screen's available area, as other desktops do for their windows on their own.
// A picture larger than the room left then scrolls inside the window.
class WindowSizing {
public:
    // Room around the picture, in both axes.
    static constexpr double margin = 26;

    // The window frame's size for a content of `content` points: content + margin (+ `extra`,
    // the frame's height outside the content, title bar included, in height). A side strictly
    // greater than the visible area's takes the visible area's; any other takes at least the
    // minimum.
    static Size frameSizeForContentSize(Size content, Size visibleArea, double extraHeight,
                                        Size minimumSize);

    // `frame` made to lie inside `area`: each side at most the area's, then moved as little as
    // it takes. A frame already inside is unchanged.
    static Rect frameInsideArea(Rect frame, Rect area);

    // Resizes `window` for a content of `content` points shown in `contentView`, counting the
    // window manager's frame as part of the window (an allowance for it until a window has been
    // framed), and keeps its frame inside the available area of its screen: at once for a window
    // on screen, which keeps its top-left corner as far as the screen allows, and for a window
    // not shown yet each time it is shown, once the window manager has framed it and placed it
    // (the frame and the place are known only then).
    static void resizeForContentSize(QWidget& window, Size content, const QWidget* contentView);
};

} // namespace scrivlet
