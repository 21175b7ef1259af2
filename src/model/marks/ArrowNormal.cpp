// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/ArrowNormal.h"

#include "model/ModelConstants.h"
#include "platform/framework/settings/UserDefaults.h"

#include <algorithm>
#include <array>

namespace scrivlet {

namespace {

// The shape of the arrow for one size: half-widths of the tail end, of the shaft where it leaves
// the head and of the head itself; the head is 1.6 times as long as it is half wide.
struct Dimensions {
    double tail;
    double shaft;
    double head;
    double headLength() const { return 1.6 * head; }
};

constexpr std::array<Dimensions, 3> dimensionsBySize{{
    {1.0, 2.5, 12},
    {1.5, 3.0, 15},
    {2.0, 4.5, 24},
}};

// Sizes 0 and 1 have their own rows; every other value, a fractional or damaged one included,
// draws the largest arrow. Only comparisons pick the row, so no size can index past the table.
const Dimensions& dimensionsForSize(double size)
{
    if (size == 0)
        return dimensionsBySize[0];
    if (size == 1)
        return dimensionsBySize[1];
    return dimensionsBySize[2];
}

} // namespace

const GraphicClass& ArrowNormal::descriptor()
{
    static const GraphicClass cls = makeDescriptor(QStringLiteral("ArrowNormal"), [](Point p) {
                                        return Graphic::create<ArrowNormal>(p);
                                    }).withTool(0, QStringLiteral("Arrows"));
    return cls;
}

void ArrowNormal::initAtPoint(Point p)
{
    // Read before the base sets the handles, so no outline is ever built with the wrong tip.
    m_isInverted = UserDefaults::standard().boolValue(keys::invertArrow);
    Arrow::initAtPoint(p);
}

void ArrowNormal::setIsInverted(bool on)
{
    if (on == m_isInverted)
        return;
    ChangeScope scope(*this, keys::isInverted);
    m_isInverted = on;
    // The outline was built with the tip at the other end.
    geometryDidChange();
}

QPainterPath ArrowNormal::buildDrawingPath() const
{
    const Dimensions& dim = dimensionsForSize(size());
    const double headLength = dim.headLength();
    const Point tip = handles()[m_isInverted ? 1 : 0];
    const Point tail = handles()[m_isInverted ? 0 : 1];
    const Frame f = frameBetween(tip, tail);
    const double reach = f.length / headLength;
    // A short arrow shrinks as a whole; a long one keeps its full head.
    const double scale = std::min(1.0, reach);

    // A point of the outline given by its distance along the arrow from the tip and its offset
    // across it, before the shrinking.
    const auto at = [&](double along, double across) {
        return tip + (f.along * along + f.across * across) * scale;
    };
    std::array<Point, 8> outline{
        at(0, 0),
        at(headLength, dim.head),
        at(headLength, dim.shaft),
        at(headLength, dim.tail),
        at(headLength, 0),
        at(headLength, -dim.tail),
        at(headLength, -dim.shaft),
        at(headLength, -dim.head),
    };
    // Past the head the shaft runs on to the tail, where it ends flat at the tail's half-width.
    if (reach > 1) {
        outline[3] = tail + f.across * dim.tail;
        outline[4] = tail;
        outline[5] = tail - f.across * dim.tail;
    }

    QPainterPath path;
    path.moveTo(outline[0].toQt());
    for (size_t i = 1; i < outline.size(); ++i)
        path.lineTo(outline[i].toQt());
    path.closeSubpath();
    return path;
}

} // namespace scrivlet
