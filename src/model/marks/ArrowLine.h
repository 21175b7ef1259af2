// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Arrow.h"

namespace scrivlet {

// The straight line of the Line tool: a band of the size's stroke width centred on the segment
// between the two handles, ending square exactly at them. It is filled rather than stroked so it
// shares the arrow's drawing, shadow and hit-testing.
class ArrowLine final : public Arrow {
public:
    static const GraphicClass& descriptor();

    // The band width: 2, 4 or 8 points by size index, the index truncated as every mark does.
    double strokeWidth() const;

protected:
    QPainterPath buildDrawingPath() const override;

private:
    ArrowLine() : Arrow(descriptor()) {}
    friend class Graphic;
};

} // namespace scrivlet
