// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/Selection.h"

#include "model/ModelConstants.h"
#include "platform/base/core/Log.h"
#include "platform/drawing/graphics/GraphicsContext.h"

#include <QPainterPath>

namespace scrivlet {

Selection::~Selection()
{
    Log::debug(logs::category, logs::dealloc(Log::describe("Selection", this)));
}

void Selection::setEndPoint(Point p)
{
    m_endPoint = p;
    m_rect = Rect::fromPoints(m_startPoint, p);
}

void Selection::drawContentsInView(GraphicsContext& gc, const View*) const
{
    gc.save();
    // Half a point off the rectangle puts the one-point outline on whole pixels.
    QPainterPath band;
    band.addRect(m_rect.offsetBy(0.5, 0.5).toQt());
    gc.fillPath(band, Color::device255(180, 180, 180, 0.2));
    gc.setLineWidth(1);
    gc.strokePath(band, colors::selectionBlue());
    gc.restore();
}

} // namespace scrivlet
