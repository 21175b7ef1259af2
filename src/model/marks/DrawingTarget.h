// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Size.h"

namespace scrivlet {

class Image;
class View;

// What a drawing pass draws marks for. The canvas passes its view; an export passes none. Both
// pass the picture the marks lie on and the size of the canvas in points, so a mark that paints
// from the picture (a pixelated area) or over the whole canvas (the highlights' veil) never
// depends on the document being shown in a window.
struct DrawingTarget {
    const View* view = nullptr;
    Image* image = nullptr;
    Size canvasSize;
};

} // namespace scrivlet
