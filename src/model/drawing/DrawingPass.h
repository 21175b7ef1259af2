// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace scrivlet {

// The passes a canvas is drawn in, back to front, over the picture. A kind of mark names the
// pass its contents belong to in its descriptor (GraphicClass::drawingPass).
enum class DrawingPass {
    // Every pixelated area, in list order.
    Pixelated = 1,
    // When there is any highlight, the one veil that dims everything outside the highlights.
    Veil = 2,
    // Every other mark in list order, the highlights' own outlines included.
    Marks = 3,
};

} // namespace scrivlet
