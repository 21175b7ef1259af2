// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/Pixelate.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/marks/DrawingTarget.h"
#include "model/marks/RectangleHandles.h"
#include "platform/base/core/Log.h"
#include "platform/drawing/graphics/GraphicsContext.h"

namespace scrivlet {

// Built on the first call and shared by every pixelated area. Creation sizes with handle 2, the
// top-right corner, so the press point stays at handle 0 while the drag pulls out the rectangle.
const GraphicClass& Pixelate::descriptor()
{
    static const GraphicClass cls{
        .name = QStringLiteral("Pixelate"),
        .numberOfHandles = RectangleHandles::count,
        .hiddenHandles = {},
        .creationSizingHandle = 2,
        .creationCursor = Qt::CrossCursor,
        .keyPathsForValuesAffectingDrawingContents = {},
        .keyPathsForValuesAffectingDrawingBounds = {keys::handles},
        .create = [](Point p) { return Graphic::create<Pixelate>(p); },
        .toolNumber = 8,
        .usageName = QStringLiteral("Pixelates"),
        // It copies the picture beneath, so it draws before the veil and every other mark.
        .drawingPass = DrawingPass::Pixelated,
    };
    return cls;
}

Rect Pixelate::rect() const
{
    return RectangleHandles::outline(handles());
}

std::optional<QCursor> Pixelate::cursorForHandle(int handle) const
{
    return RectangleHandles::cursorForHandle(handle);
}

// Works on a copy and stores it once. It answers the handle now under the mouse, which changes if
// the area turned over: dragging handle 1 left past handle 0 answers 0.
int Pixelate::resizeByMovingHandle(int handle, Point delta, Point, Qt::KeyboardModifiers)
{
    HandleArray h = handles();
    const int dragged = RectangleHandles::resize(h, handle, delta);
    setHandles(h);
    return dragged;
}

void Pixelate::translateWithDelta(Point delta, Point)
{
    // The location argument plays no part: every corner moves by the same delta.
    setHandles(RectangleHandles::translated(handles(), delta));
}

QStringList Pixelate::keysForValuesToObserveForUndo() const
{
    return {keys::handles};
}

// The margin follows the mark's size, although the mosaic itself ignores size.
Rect Pixelate::drawingBounds() const
{
    return boundsWithMargin(rect());
}

// A 3 by 5 pull (area 15) is dropped and 4 by 4 (16) is kept. A 0 by 20 bar counts as 1 by 20 and
// is kept.
bool Pixelate::didGetCreated() const
{
    return RectangleHandles::isLargeEnoughToKeep(rect());
}

void Pixelate::drawContentsInView(GraphicsContext& gc, const DrawingTarget& target, bool,
                                  bool) const
{
    const Rect area = rect();
    // The clip limits the full-size copy to this area, and restore() keeps the clip from reaching
    // later marks.
    gc.save();
    gc.clipToRect(area);
    // This is null when the target has no picture; a picture whose copy is empty also takes the
    // grey branch below.
    const Picture* mosaic = target.image ? &target.image->pixelatedImage() : nullptr;
    if (mosaic && !mosaic->isNull()) {
        // The copy has the picture's point size and the canvas the picture's point coordinates,
        // so drawing the whole copy clipped to the area shows exactly the cells under it.
        gc.drawImage(mosaic->pixels(), Rect(Point(0, 0), mosaic->pointSize()));
    } else {
        Log::warning(logs::category,
                     QStringLiteral(
                         "A pixelated area was drawn without its picture; it is covered instead."));
        // Opaque mid grey, so nothing of the content beneath shows through.
        gc.fillRect(area, Color::device255(128, 128, 128));
    }
    gc.restore();
}

void Pixelate::drawSelectionInView(GraphicsContext& gc, const View*) const
{
    QPainterPath outline;
    // Shifting by half a point centres the one-point line on a pixel row.
    outline.addRect(rect().offsetBy(0.5, 0.5).toQt());
    gc.save();
    gc.setLineWidth(1);
    gc.strokePath(outline, colors::selectionBlue());
    gc.restore();
}

} // namespace scrivlet
