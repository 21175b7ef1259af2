// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/OverlayRectangle.h"

namespace scrivlet {

const GraphicClass& OverlayRectangle::descriptor()
{
    static const GraphicClass cls =
        makeDescriptor(QStringLiteral("OverlayRectangle"), [](Point p) {
            return Graphic::create<OverlayRectangle>(p);
        });
    return cls;
}

QPainterPath OverlayRectangle::outlineInRect(const Rect& r) const
{
    QPainterPath path;
    path.addRect(r.toQt());
    return path;
}

} // namespace scrivlet
