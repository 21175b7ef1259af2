// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Shape.h"

namespace scrivlet {

// An outlined oval, inscribed in the rectangle the corners span.
class ShapeCircle final : public Shape {
public:
    static const GraphicClass& descriptor();

protected:
    QPainterPath outlineInRect(const Rect& r) const override;

private:
    ShapeCircle() : Shape(descriptor()) {}
    friend class Graphic;
};

} // namespace scrivlet
