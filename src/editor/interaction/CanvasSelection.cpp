// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/interaction/CanvasSelection.h"

#include "editor/interaction/CanvasServices.h"
#include "editor/window/WindowController.h"
#include "model/document/Document.h"
#include "model/marks/Graphic.h"
#include "platform/framework/undo/UndoManager.h"

namespace scrivlet {

IndexSet CanvasSelection::indexes() const
{
    const WindowController* controller = m_host.windowController();
    return controller ? controller->selectionIndexes() : IndexSet();
}

std::vector<std::shared_ptr<Graphic>> CanvasSelection::graphics() const
{
    std::vector<std::shared_ptr<Graphic>> selected;
    const Document* document = m_host.document();
    if (!document)
        return selected;
    const auto& marks = document->graphics();
    // The loop stops at the first index past the end of the marks, so a stale index never reads
    // beyond the array; with three marks and the set {1, 5}, only marks[1] is returned.
    for (size_t i : indexes()) {
        if (i >= marks.size())
            break;
        selected.push_back(marks[i]);
    }
    return selected;
}

void CanvasSelection::setIndexes(const IndexSet& indexes)
{
    if (WindowController* controller = m_host.windowController())
        controller->setSelectionIndexes(indexes);
}

void CanvasSelection::clearIfNotEmpty()
{
    if (!indexes().isEmpty())
        setIndexes({});
}

void CanvasSelection::moveGraphic(const std::shared_ptr<Graphic>& graphic, size_t from, size_t to)
{
    Document* document = m_host.document();
    if (from == to || !document || !graphic)
        return;
    // The mark must be where the caller says: a mistaken index would lose another mark or
    // insert this one twice.
    const auto& marks = document->graphics();
    // The index to is checked against the array before the removal, so after the removal it is at
    // most the new size. That makes it a valid insert position, with the end included.
    if (from >= marks.size() || marks[from] != graphic || to >= marks.size())
        return;
    // The selection is captured as marks, not indexes, before anything moves. With marks A, B, C
    // and {0, 2} selected, moving A from 0 to 2 gives B, C, A, and the marks A and C are found
    // again at {1, 2}.
    const auto selected = graphics();
    // Held here as well: with registration off, nothing else keeps the mark while it is out.
    const std::shared_ptr<Graphic> moving = graphic;
    UndoManager* undo = m_host.undoManager();
    // Registration stays off across the removal, the insertion and the reselection, so none of
    // them is recorded. It is switched back on at the end of the method, the only place this
    // method returns after switching it off.
    if (undo)
        undo->disableUndoRegistration();
    document->removeGraphicsAtIndexes({from});
    document->insertGraphics({moving}, {to});
    IndexSet again;
    for (const auto& mark : selected) {
        // A mark that indexInGraphics no longer finds in the array gets no index and drops out of
        // the selection.
        if (const auto index = mark->indexInGraphics(document->graphics()))
            again.add(*index);
    }
    setIndexes(again);
    if (undo)
        undo->enableUndoRegistration();
}

} // namespace scrivlet
