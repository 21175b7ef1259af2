// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/ShapeCircle.h"

namespace scrivlet {

// Built once and shared. The factory lambda may call Graphic::create because Graphic is a friend
// and can reach the private constructor.
const GraphicClass& ShapeCircle::descriptor()
{
    static const GraphicClass cls = makeDescriptor(QStringLiteral("ShapeCircle"), [](Point p) {
                                        return Graphic::create<ShapeCircle>(p);
                                    }).withTool(5, QStringLiteral("Ovals"));
    return cls;
}

QPainterPath ShapeCircle::outlineInRect(const Rect& r) const
{
    QPainterPath path;
    // The ellipse touches the middle of each side of r, so a square r gives a circle.
    path.addEllipse(r.toQt());
    return path;
}

} // namespace scrivlet
