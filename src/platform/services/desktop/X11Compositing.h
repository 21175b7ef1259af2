// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace scrivlet {

// Whether an X11 desktop has a compositing manager, which is what makes translucent windows
// translucent there: without one they are opaque, black where they are clear. Always true off
// X11 (a Wayland compositor composites).
class X11Compositing {
public:
    static bool isActive();
};

} // namespace scrivlet
