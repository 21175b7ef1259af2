// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Size.h"

namespace scrivlet {

// Where a mark learns the size of the canvas it lies on. The document that holds a mark hands it
// one when the mark is inserted; the mark keeps it weakly, so it answers nothing once the
// document is gone. A highlight needs it: its veil, and so its drawing bounds, cover the canvas.
class CanvasSource {
public:
    virtual ~CanvasSource() = default;

    // The canvas in points, origin at (0, 0); the zero size while there is nothing to show.
    virtual Size canvasSize() const = 0;
};

} // namespace scrivlet
