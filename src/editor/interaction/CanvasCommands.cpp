// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/interaction/CanvasCommands.h"

#include "editor/interaction/CanvasHost.h"
#include "editor/interaction/InteractionConstants.h"
#include "model/document/Document.h"
#include "model/marks/Graphic.h"
#include "model/marks/Text.h"
#include "platform/base/core/Log.h"
#include "platform/framework/undo/UndoManager.h"

#include <QStringList>

namespace scrivlet {

namespace {

// One point per arrow press; with Shift, kShiftNudge applies instead, so Shift-Left gives a delta
// of (-1,0)*10 = (-10,0).
constexpr double kNudge = 1;
constexpr double kShiftNudge = 10;

// The actions respondsToAction claims. It is built once on first use. Return and Space are not
// among them: they are only keys that keyDown handles itself.
const QStringList& canvasActions()
{
    static const QStringList actions = {
        interaction::deleteAction,        interaction::deleteBackwardAction,
        interaction::deleteForwardAction, interaction::cancelOperationAction,
        interaction::selectAllAction,     interaction::moveLeftAction,
        interaction::moveRightAction,     interaction::moveUpAction,
        interaction::moveDownAction,
    };
    return actions;
}

// All three delete actions do the same thing: they remove the selection, whatever the direction.
bool isDeleteAction(const QString& action)
{
    return action == interaction::deleteAction || action == interaction::deleteBackwardAction ||
           action == interaction::deleteForwardAction;
}

} // namespace

CanvasCommands::CanvasCommands(CanvasHost& host) : m_host(host), m_selection(host) {}

bool CanvasCommands::keyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Keys not listed return false, so the event can go on to someone else. Space is always taken,
    // whatever the state, and never goes through validateAction.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return returnPressed();
    case Qt::Key_Delete:
        return run(interaction::deleteForwardAction, modifiers);
    case Qt::Key_Backspace:
        return run(interaction::deleteBackwardAction, modifiers);
    case Qt::Key_Space:
        m_host.togglePlayback();
        return true;
    case Qt::Key_Escape:
        return run(interaction::cancelOperationAction, modifiers);
    case Qt::Key_Left:
        return run(interaction::moveLeftAction, modifiers);
    case Qt::Key_Right:
        return run(interaction::moveRightAction, modifiers);
    case Qt::Key_Up:
        return run(interaction::moveUpAction, modifiers);
    case Qt::Key_Down:
        return run(interaction::moveDownAction, modifiers);
    default:
        return false;
    }
}

bool CanvasCommands::returnPressed()
{
    // The crop comes first: Return commits it even while a text is being edited.
    if (m_host.crop()) {
        m_host.doCrop();
        return true;
    }
    // The text field keeps Return while it edits.
    if (m_host.editingText())
        return false;
    const auto selected = m_selection.graphics();
    // Editing starts only when exactly one mark is selected and that mark is a Text; two selected
    // texts, or one shape, leave Return untaken.
    if (selected.size() != 1)
        return false;
    auto* text = dynamic_cast<Text*>(selected.front().get());
    if (!text)
        return false;
    m_host.startEditingText(*text);
    return true;
}

bool CanvasCommands::respondsToAction(const QString& action) const
{
    return canvasActions().contains(action);
}

void CanvasCommands::performAction(const QString& action, [[maybe_unused]] QObject* sender)
{
    // Responder actions carry no modifiers, so the host's current ones are read here; Shift held
    // while choosing a menu nudge still multiplies it.
    run(action, m_host.currentModifiers());
}

bool CanvasCommands::validateAction(const QString& action, [[maybe_unused]] QObject* sender) const
{
    // This check comes before the text-editing one, so while cropping even cancelOperation is
    // disabled.
    if (m_host.crop())
        return false;
    if (m_host.editingText())
        return action == interaction::cancelOperationAction;
    if (action == interaction::selectAllAction) {
        const Document* document = m_host.document();
        return document && !document->graphics().empty();
    }
    // The three delete actions share this test. Moves and cancel are otherwise always enabled.
    if (isDeleteAction(action))
        return !m_selection.graphics().empty();
    return true;
}

bool CanvasCommands::run(const QString& action, Qt::KeyboardModifiers modifiers)
{
    // Canvas points have y up, so moveUp is (0,1) and moveDown is (0,-1).
    if (isDeleteAction(action))
        deleteSelection();
    else if (action == interaction::cancelOperationAction)
        cancelOperation();
    else if (action == interaction::selectAllAction)
        selectAll();
    else if (action == interaction::moveLeftAction)
        nudgeSelection({-1, 0}, modifiers);
    else if (action == interaction::moveRightAction)
        nudgeSelection({1, 0}, modifiers);
    else if (action == interaction::moveUpAction)
        nudgeSelection({0, 1}, modifiers);
    else if (action == interaction::moveDownAction)
        nudgeSelection({0, -1}, modifiers);
    else
        return false;
    return true;
}

void CanvasCommands::deleteSelection()
{
    Document* document = m_host.document();
    if (!document)
        return;
    // Only indexes that name a mark: an empty removal would still leave an "Undo Delete" that
    // does nothing, and one past the end would make the whole removal fail.
    IndexSet existing;
    // Indexes that no longer name a mark are dropped. Example: selection {1,5} in a document of
    // three marks gives {1}.
    for (size_t i : m_selection.indexes()) {
        if (i < document->graphics().size())
            existing.add(i);
    }
    if (existing.isEmpty())
        return;
    document->removeGraphicsAtIndexes(existing);
    // The name is set after the removal, on the undo step that removal recorded; without an undo
    // manager the removal still happens.
    if (UndoManager* undo = m_host.undoManager())
        undo->setActionName(interaction::deleteActionName);
}

void CanvasCommands::cancelOperation()
{
    Log::debug(interaction::logCategory, interaction::cancelOperationLogLine);
    // Each step runs even when there is no crop or edit in progress; the selection is emptied
    // last.
    m_host.stopCrop();
    m_host.stopEditingText();
    m_selection.clearIfNotEmpty();
}

void CanvasCommands::selectAll()
{
    const Document* document = m_host.document();
    if (!document)
        return;
    IndexSet all;
    // Every index from 0 to size-1; an empty document gives an empty selection.
    for (size_t i = 0; i < document->graphics().size(); ++i)
        all.add(i);
    m_selection.setIndexes(all);
}

void CanvasCommands::nudgeSelection(Point direction, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const Point delta = direction * (shift ? kShiftNudge : kNudge);
    // This runs once per press, with no undo group of its own.
    for (const auto& mark : m_selection.graphics())
        mark->translateWithDelta(delta, Point(0, 0));
}

} // namespace scrivlet
