// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/input/Modifiers.h"

#include <QCursor>

namespace scrivlet {

class CropTarget;
class Document;
class Text;
class UndoManager;
class WindowController;

// What the canvas gestures need of the canvas around them. The gesture logic (CanvasInteraction)
// talks to this instead of a QWidget, so the whole state machine runs on scripted events in
// tests with a small fake; the canvas view and its controller implement it for real.
//
// Coordinates are canvas points: origin at the bottom-left of the picture, y up. Locations handed
// to the gestures are already pixel-aligned (ceil on the backing grid, after the flip to y up).
class CanvasHost {
public:
    virtual ~CanvasHost() = default;

    // ---- The canvas view
    // The canvas view's bounds: (0, 0, picture width, picture height) in points.
    virtual Rect bounds() const = 0;
    // Device pixels per point of the screen the canvas is on.
    virtual double backingScale() const = 0;
    // True only once the canvas has held the keyboard focus for a turn of the event loop, so the
    // press that brings the focus back still sees false (Pen and Text then do not create).
    virtual bool isFirstResponder() const = 0;
    // The one cursor shown over the whole canvas.
    virtual void setCanvasCursor(const QCursor& cursor) = 0;
    // Marks a rectangle of the canvas for repainting.
    virtual void setNeedsDisplayInRect(const Rect& rect) = 0;
    // The pointer's present location, pixel-aligned; for cursor updates outside mouse events.
    virtual Point pixelAlignedMouseLocation() const = 0;
    // The keyboard modifiers held now (not those of some earlier event): Shift and Command
    // pressed or released in the middle of a gesture count.
    virtual Qt::KeyboardModifiers currentModifiers() const { return Modifiers::current(); }

    // ---- What the canvas shows
    // The document bound to the canvas, or null before binding and after it ends.
    virtual Document* document() const = 0;
    // The editor window's controller: current tool and selection. Null when the canvas is in no
    // window.
    virtual WindowController* windowController() const = 0;
    // The document's undo manager, or null.
    virtual UndoManager* undoManager() const = 0;

    // ---- In-place text editing (the canvas controller runs it)
    // The text mark being edited, or null.
    virtual Text* editingText() const = 0;
    // Starts editing `text` in place; it becomes the only selected mark.
    virtual void startEditingText(Text& text) = 0;
    // Ends any editing; an empty or blank text leaves the document. Does nothing when none runs.
    virtual void stopEditingText() = 0;

    // ---- The crop in progress (the canvas controller owns it)
    // The crop being drawn or adjusted, or null.
    virtual CropTarget* crop() const = 0;
    // Starts a crop of zero size at p, hands it the keyboard (keys it does not take still reach
    // the canvas) and answers it. Null when the canvas offers no crop.
    virtual CropTarget* beginCrop(Point p) = 0;
    // Hands the keyboard to the crop in progress (a press on it while something else had it).
    virtual void focusCrop() = 0;
    // Crops the picture and the marks to the crop rectangle as one undo step "Crop".
    virtual void doCrop() = 0;
    // Drops the crop, if any, and gives the keyboard back to the canvas.
    virtual void stopCrop() = 0;

    // ---- A recording's player
    // Pauses a playing recording and plays a paused one; nothing for a picture document.
    virtual void togglePlayback() = 0;
};

} // namespace scrivlet
