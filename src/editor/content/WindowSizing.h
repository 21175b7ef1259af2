// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/geometry/Size.h"

class QWidget;

namespace scrivlet {

// Sizing an editor window to the picture it shows: the picture plus a margin, within the screen
// and never below the window's minimum, each axis decided on its own.
class WindowSizing {
public:
    // Room around the picture, in both axes.
    static constexpr double margin = 26;

    // The window frame's size for a content of `content` points: content + margin (+ `extra`,
    // the window's height outside its content, in height). A side strictly greater than the
    // visible area's takes the visible area's; any other takes at least the minimum.
    static Size frameSizeForContentSize(Size content, Size visibleArea, double extraHeight,
                                        Size minimumSize);

    // Resizes `window` for a content of `content` points shown in `contentView`, keeping the
    // window's top-left corner where it is (the natural rule on Linux, where a taller window
    // grows downward). The visible area is that of the screen the window is on. The window
    // manager's frame is counted as part of the frame; it is unknown (zero) until the window is
    // first shown, and the window manager may then clamp the size itself.
    static void resizeForContentSize(QWidget& window, Size content, const QWidget* contentView);
};

} // namespace scrivlet
