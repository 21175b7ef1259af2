// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Arrow.h"

namespace scrivlet {

// The arrow of the Arrow tool: a solid head at the tip and a shaft that narrows from the head to a
// flat tail end. An arrow shorter than its head is the head alone, shrunk so that its base passes
// through the tail point.
//
// The tip is handle 0, where the mouse went down, unless the user asked for inverted arrows when
// this one was made; then the tip is handle 1 and follows the mouse. That choice is fixed at
// creation: turning the setting over later leaves the arrows already drawn as they are.
class ArrowNormal final : public Arrow {
public:
    static const GraphicClass& descriptor();

    // Whether the tip is at handle 1 instead of handle 0.
    bool isInverted() const { return m_isInverted; }
    // Turns the arrow round. Only reading a document needs it, before the mark is shown (a drawn
    // arrow keeps its tip), so it announces "isInverted" alone and leaves the class's redraw keys
    // as they are; the outline is rebuilt on next use.
    void setIsInverted(bool on);

protected:
    void initAtPoint(Point p) override;
    QPainterPath buildDrawingPath() const override;

private:
    ArrowNormal() : Arrow(descriptor()) {}
    friend class Graphic;

    bool m_isInverted = false;
};

} // namespace scrivlet
