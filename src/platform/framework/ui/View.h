// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Rect.h"

namespace scrivlet {

// What drawing code needs of the view it draws into. Marks are drawn with no view when they are
// rendered for export, so every caller must cope with a null View.
class View {
public:
    virtual ~View() = default;

    // The view's frame in its own points (origin bottom-left).
    virtual Rect frame() const = 0;
    // The rectangle with its edges moved to the nearest device pixel of the view's screen, so
    // lines drawn on it are crisp.
    virtual Rect centerScanRect(const Rect& r) const = 0;
};

} // namespace scrivlet
