// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/interaction/CropTarget.h"
#include "platform/base/geometry/Rect.h"

#include <Qt>

#include <functional>
#include <memory>

namespace scrivlet {

class GraphicsContext;
class View;

// What the canvas needs of the crop tool while a crop is in progress, beyond what the gestures
// drive through CropTarget: the rectangle to crop to, its drawing over everything else, and the
// keys it takes while it has the keyboard. The crop tool (Crop) implements it; the canvas makes
// it through the factory set with CanvasViewController::setCropFactory and offers no crop while
// none is set.
class CanvasCrop : public CropTarget {
public:
    // The rectangle the picture is cut to, in canvas points.
    virtual Rect frame() const = 0;
    // Drawn last, over the marks, the rubber band and everything else.
    virtual void drawContentsInView(GraphicsContext& gc, const View* view) const = 0;
    // A key pressed while the crop has the keyboard; false for keys it leaves to the canvas.
    virtual bool keyDown(int key, Qt::KeyboardModifiers modifiers) = 0;
    // The picture was resized by `factor` under the crop: the rectangle follows it.
    virtual void scaleTo(double factor) = 0;
};

// The canvas a crop lies on, as the crop sees it: its bounds (which change when the picture is
// resized under a running crop), the backing scale the crop aligns to, and a way to ask for a
// repaint after every change of the rectangle.
struct CropCanvas {
    std::function<Rect()> bounds;
    std::function<double()> backingScale;
    std::function<void()> setNeedsDisplay;
};

// Makes the crop tool for a crop that starts at a point of `canvas`.
using CropFactory = std::function<std::unique_ptr<CanvasCrop>(Point start, CropCanvas canvas)>;

} // namespace scrivlet
