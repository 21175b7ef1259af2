// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/text/TextLayout.h"

#include <QPen>

class QPainter;

namespace scrivlet {

// Strokes the outlines of a text's glyphs (TextLayout::glyphOutlines) with a pen. Stroking is
// dear (a glyph's curves become many short segments, each with a round join) and a text repeats
// few glyphs many times, so each glyph is stroked once for each quarter-pixel offset it takes on
// the device and stamped from then on; stroking is in proportion to the different glyphs, and
// stamping to the text. A stamp sits within an eighth of a pixel of where the glyph is. Glyphs
// too large to be worth keeping are stroked where they are, which costs no more: few of them fit
// in what a text may draw.
class GlyphOutlineStroker {
public:
    // Draws with `painter`, whose transform may only scale and move.
    static void stroke(QPainter& painter, const QPen& pen, const TextLayout::GlyphOutlines& glyphs);
};

} // namespace scrivlet
