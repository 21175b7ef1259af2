// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace scrivlet {

// How many marks of each kind a document holds, for the usage event. A mark counts for its kind
// and for nothing else (the kinds are sibling classes).
struct MarkCounts {
    int arrows = 0;
    int lines = 0;
    int rectangleOverlays = 0;
    int ovalOverlays = 0;
    int rectangles = 0;
    int ovals = 0;
    int texts = 0;
    int pens = 0;
    int pixelates = 0;

    bool operator==(const MarkCounts&) const = default;
};

} // namespace scrivlet
