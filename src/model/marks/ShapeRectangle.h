// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Shape.h"

namespace scrivlet {

// An outlined rectangle through the four corners.
class ShapeRectangle final : public Shape {
public:
    static const GraphicClass& descriptor();

protected:
    QPainterPath outlineInRect(const Rect& r) const override;

private:
    ShapeRectangle() : Shape(descriptor()) {}
    friend class Graphic;
};

} // namespace scrivlet
