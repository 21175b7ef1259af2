// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/Tool.h"
#include "editor/interaction/CanvasCommands.h"
#include "editor/interaction/CanvasSelection.h"
#include "editor/interaction/PanType.h"
#include "platform/base/geometry/Point.h"

#include <memory>

namespace scrivlet {

class CanvasHost;
class CropTarget;
class Graphic;
class Selection;
class UndoManager;

// The mouse half of the canvas: how a press, a drag and a release create, select, move and resize
// marks, draw a rubber band, start text editing and drive the crop, and which cursor the canvas
// shows. The keyboard half is CanvasCommands, kept here as commands().
//
// A press picks one PanType by the first rule that applies: a crop in progress, Shift (a rubber
// band, even over a mark), a mark's handle or body, then empty canvas. Drags and the release act
// by that choice. A press that opens an undo group (create, resize, move) has it closed by its
// own release, so a whole gesture is one undo step, named after it; a gesture that changed
// nothing leaves no step. A new mark too small to keep is taken back without a trace.
//
// Locations are pixel-aligned canvas points (y up), as the host hands them over. Driven by the
// canvas widget in the program and by scripted events in tests. Main thread only.
class CanvasInteraction {
public:
    explicit CanvasInteraction(CanvasHost& host);
    ~CanvasInteraction();
    CanvasInteraction(const CanvasInteraction&) = delete;
    CanvasInteraction& operator=(const CanvasInteraction&) = delete;

    // ---- Mouse. A double click arrives as a press with clickCount 2.
    void mouseDown(Point location, int clickCount);
    // `modifiers` are those the drag event reports: Shift snaps an arrow being drawn or resized.
    void mouseDragged(Point location, Qt::KeyboardModifiers modifiers);
    void mouseUp(Point location);
    void mouseMoved(Point location);

    // Sets the canvas cursor for the pointer at `location`: the crop's handle cursor, else the
    // cursor of the mark under the pointer (not the text being edited), else the current tool's
    // creation cursor when a press would create, else the arrow.
    void checkAndSetMouseCursor(Point location);
    // The same at the host's present pointer location (after a tool change, for instance).
    void checkAndSetMouseCursor();

    // Whether a press on empty canvas must not create. Only the Pen and Text tools are ever
    // blocked: while the canvas has not held the focus for a turn yet, and while marks are
    // selected unless `overrideBlock` allows it once.
    bool blockGraphicsCreationOnMouseDown(bool overrideBlock) const;
    // The one-shot permission for Pen and Text to create on the next press although marks are
    // selected; a press takes it and resets it.
    bool overrideCreationBlock() const { return m_overrideCreationBlock; }
    void setOverrideCreationBlock(bool on) { m_overrideCreationBlock = on; }
    // What the canvas does when its window changes tool: switching to Pen or Text grants the
    // one-shot permission (any other tool withdraws it), a different tool ends the crop, and the
    // cursor follows.
    void toolDidChange(Tool oldTool, Tool newTool);

    // ---- What the canvas paints besides the document's marks
    // The mark being drawn by the press in progress, or null (it gets no selection handles).
    const Graphic* creatingGraphic() const { return m_creatingGraphic.get(); }
    // The rubber band being dragged, or null.
    const Selection* rubberBand() const { return m_rubberBand.get(); }

    // ---- Gesture state
    PanType panType() const { return m_panType; }
    bool isMouseDown() const { return m_isMouseDown; }
    // The handle being dragged, -1 when none.
    int resizeHandle() const { return m_resizeHandle; }

    // Keys and responder actions (delete, select all, nudges, Escape, Return, Space).
    CanvasCommands& commands() { return m_commands; }
    const CanvasCommands& commands() const { return m_commands; }

private:
    Tool currentTool() const;
    void pressCrop(CropTarget& crop, Point p, int clickCount);
    void pressRubberBand(Point p);
    void pressGraphic(const std::shared_ptr<Graphic>& graphic, int handle, int clickCount);
    void pressEmptyCanvas(Point p, bool overrideBlock);
    void dragRubberBand(Point q);
    void finishGesture(PanType pan);
    void finishCreation();
    void takeBackCreation(const std::shared_ptr<Graphic>& graphic);
    // Opens the gesture's undo group on the document's undo manager.
    void beginGestureGroup();
    // Names and closes the gesture's undo group, if it opened one.
    void endGestureGroup(const QString& actionName);
    void redisplayBand();

    CanvasHost& m_host;
    CanvasSelection m_selection;
    CanvasCommands m_commands;
    PanType m_panType = PanType::None;
    int m_resizeHandle = -1;
    Point m_mouseLocation;
    bool m_isMouseDown = false;
    bool m_overrideCreationBlock = false;
    std::shared_ptr<Graphic> m_creatingGraphic;
    std::unique_ptr<Selection> m_rubberBand;
    // The manager the open gesture group lives in; null when the gesture opened none. Closing on
    // this one keeps begin and end paired even if the host's answer changes meanwhile.
    UndoManager* m_gestureUndo = nullptr;
};

} // namespace scrivlet
