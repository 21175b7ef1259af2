// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/interaction/CanvasSelection.h"
#include "platform/base/geometry/Point.h"
#include "platform/framework/responder/Responder.h"

#include <Qt>

namespace scrivlet {

class CanvasHost;

// The keyboard half of the canvas: the keys it handles itself and the responder actions it
// answers (delete, select all, the arrow-key nudges, Escape), with the enabled state of the
// menu items bound to them.
//
// Menu items and shortcuts go through the responder chain, which asks validateAction first. Keys
// the canvas gets directly run their action without asking, like a key binding, so every action
// guards itself: Delete with nothing selected touches nothing and leaves no undo step.
//
// While a text mark is edited in place, its field has the keyboard and takes the keys it knows;
// the canvas then refuses every action but cancelOperation, so a menu command meant for the text
// cannot act on the marks instead.
class CanvasCommands : public Responder {
public:
    explicit CanvasCommands(CanvasHost& host);

    // A key pressed on the canvas (a Qt::Key, with the modifiers held as it went down); answers
    // whether the canvas took it. Return and Enter commit the crop or start editing the one
    // selected text, Delete and Backspace delete, Space plays or pauses a recording, Escape
    // cancels, the arrows nudge the selection (ten times as far with Shift).
    bool keyDown(int key, Qt::KeyboardModifiers modifiers);

    // ---- Responder
    bool respondsToAction(const QString& action) const override;
    void performAction(const QString& action, QObject* sender) override;
    // Everything is disabled while cropping; otherwise select all needs marks and delete needs a
    // selection.
    bool validateAction(const QString& action, QObject* sender) const override;

    // ---- The actions themselves
    // Removes the selected marks in one removal, an undo step named "Delete"; nothing at all
    // when nothing is selected.
    void deleteSelection();
    // Ends the crop and the text editing, and empties the selection.
    void cancelOperation();
    void selectAll();
    // Moves every selected mark by `direction` points, ten times as far with Shift in
    // `modifiers`. Opens no undo group: the undo manager's group of the event makes each nudge a
    // step.
    void nudgeSelection(Point direction, Qt::KeyboardModifiers modifiers);

private:
    // Runs one of the canvas's actions with the modifiers held; false for an action it does not
    // know.
    bool run(const QString& action, Qt::KeyboardModifiers modifiers);
    bool returnPressed();

    CanvasHost& m_host;
    CanvasSelection m_selection;
};

} // namespace scrivlet
