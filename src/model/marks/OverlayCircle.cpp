// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/OverlayCircle.h"

namespace scrivlet {

const GraphicClass& OverlayCircle::descriptor()
{
    // Built once on the first call and shared by every oval highlight; its tool number is 3.
    static const GraphicClass cls = makeDescriptor(QStringLiteral("OverlayCircle"), [](Point p) {
                                        return Graphic::create<OverlayCircle>(p);
                                    }).withTool(3, QStringLiteral("Oval Overlays"));
    return cls;
}

QPainterPath OverlayCircle::outlineInRect(const Rect& r) const
{
    // addEllipse inscribes the oval in r, touching the middle of each side.
    QPainterPath path;
    path.addEllipse(r.toQt());
    return path;
}

} // namespace scrivlet
