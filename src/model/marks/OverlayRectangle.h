// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Overlay.h"

namespace scrivlet {

// A rectangular highlight: its outline is the rectangle the corners span.
class OverlayRectangle final : public Overlay {
public:
    static const GraphicClass& descriptor();

protected:
    QPainterPath outlineInRect(const Rect& r) const override;

private:
    OverlayRectangle() : Overlay(descriptor()) {}
    friend class Graphic;
};

} // namespace scrivlet
