// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Timing.h"
#include "platform/base/geometry/Size.h"

#include <functional>

namespace scrivlet {
class CanvasView;
class Document;
} // namespace scrivlet

namespace scrivlet::bench {

// Ours and the anchor `runs` times each, the order turned about every other round; `before` runs
// untimed ahead of every run.
Alternation turnAbout(int runs, const std::function<void()>& before,
                      const std::function<void()>& ours, const std::function<void()>& anchor);

// How the canvas's costs grow with the number of marks: for 200, 1,000, 3,200 and 10,000 marks
// over `canvasPoints`, the first paint of the visible part right after the marks came (each run
// with new marks, as a document just opened has them), the repaint once everything is kept, and
// the export's render right after a change, each in all and per mark, ours beside the anchor.
// Leaves the document without marks.
void printScaling(CanvasView& canvas, Document& document, Size canvasPoints);

} // namespace scrivlet::bench
