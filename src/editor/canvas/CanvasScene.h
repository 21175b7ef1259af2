// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Graphic.h"
#include "platform/base/core/IndexSet.h"
#include "platform/base/geometry/Rect.h"

#include <QImage>

namespace scrivlet {

class CanvasCrop;
class Image;
class Selection;
class View;

// Everything one repaint of the canvas shows, as the canvas view hands it to its renderer. The
// pointers are borrowed for the paint; null means "none".
struct CanvasScene {
    // The document's marks, in z-order.
    const GraphicList* graphics = nullptr;
    // The window's selection: indexes into graphics.
    IndexSet selectionIndexes;
    // The mark being drawn by the press in progress and the text being edited in place: both are
    // drawn live in their special look and get no selection outline or handles.
    const Graphic* creatingGraphic = nullptr;
    const Graphic* editingText = nullptr;
    // The rubber band and the crop in progress.
    const Selection* rubberBand = nullptr;
    const CanvasCrop* crop = nullptr;
    // The picture under the marks, and the frame of a recording over it (at videoRect).
    Image* image = nullptr;
    QImage videoFrame;
    Rect videoRect;
    // The view the marks are drawn for.
    const View* view = nullptr;
};

} // namespace scrivlet
