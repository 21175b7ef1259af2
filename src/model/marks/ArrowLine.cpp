// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/ArrowLine.h"

#include <array>

namespace scrivlet {

const GraphicClass& ArrowLine::descriptor()
{
    static const GraphicClass cls = makeDescriptor(QStringLiteral("ArrowLine"), [](Point p) {
                                        return Graphic::create<ArrowLine>(p);
                                    }).withTool(1, QStringLiteral("Lines"));
    return cls;
}

double ArrowLine::strokeWidth() const
{
    return strokeWidthForSize(size());
}

QPainterPath ArrowLine::buildDrawingPath() const
{
    const double half = strokeWidth() / 2;
    const Point start = handles()[0];
    const Frame f = frameBetween(start, handles()[1]);
    const auto at = [&](double along, double across) {
        return start + f.along * along + f.across * across;
    };
    // Two equal ends leave the band's width lying flat through the point, as an upright band of
    // zero length would.
    const std::array<Point, 5> outline{
        at(0, 0), at(0, -half), at(f.length, -half), at(f.length, half), at(0, half),
    };

    QPainterPath path;
    path.moveTo(outline[0].toQt());
    for (size_t i = 1; i < outline.size(); ++i)
        path.lineTo(outline[i].toQt());
    path.closeSubpath();
    return path;
}

} // namespace scrivlet
