// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Overlay.h"

namespace scrivlet {

// An oval highlight: its outline, and the clip of its inner shadow, is the oval inscribed in the
// rectangle the corners span.
class OverlayCircle final : public Overlay {
public:
    static const GraphicClass& descriptor();

protected:
    QPainterPath outlineInRect(const Rect& r) const override;

private:
    OverlayCircle() : Overlay(descriptor()) {}
    friend class Graphic;
};

} // namespace scrivlet
