// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Point.h"

namespace scrivlet {

class CropTarget;
class Document;
class Text;
class UndoManager;
class WindowController;

// What the canvas gestures and commands edit through, beside the view: the document and its
// window's shared state, in-place text editing, the crop in progress and a recording's player.
// The canvas controller runs each of them; tests use a small fake.
class CanvasServices {
public:
    virtual ~CanvasServices() = default;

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
