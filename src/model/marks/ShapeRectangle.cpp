// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/ShapeRectangle.h"

namespace scrivlet {

// Built once on the first call and shared by every rectangle. Graphic::create, a friend, reaches
// the private constructor through the lambda.
const GraphicClass& ShapeRectangle::descriptor()
{
    static const GraphicClass cls = makeDescriptor(QStringLiteral("ShapeRectangle"), [](Point p) {
                                        return Graphic::create<ShapeRectangle>(p);
                                    }).withTool(4, QStringLiteral("Rectangles"));
    return cls;
}

QPainterPath ShapeRectangle::outlineInRect(const Rect& r) const
{
    QPainterPath path;
    // The path runs along r's edges, so a stroke is centred on them and half its width falls
    // outside r.
    path.addRect(r.toQt());
    return path;
}

} // namespace scrivlet
