// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/OverlayRectangle.h"

namespace scrivlet {

const GraphicClass& OverlayRectangle::descriptor()
{
    static const GraphicClass cls =
        makeDescriptor(QStringLiteral("OverlayRectangle"),
                       [](Point p) { return Graphic::create<OverlayRectangle>(p); })
            // Spelled so in every report ever sent: fixing it would split the data.
            .withTool(2, QStringLiteral("Rectange Overlays"));
    return cls;
}

QPainterPath OverlayRectangle::outlineInRect(const Rect& r) const
{
    QPainterPath path;
    path.addRect(r.toQt());
    return path;
}

} // namespace scrivlet
