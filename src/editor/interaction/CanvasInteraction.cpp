// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/interaction/CanvasInteraction.h"

#include "editor/interaction/CanvasHost.h"
#include "editor/interaction/CropTarget.h"
#include "editor/interaction/InteractionConstants.h"
#include "editor/window/WindowController.h"
#include "model/document/Document.h"
#include "model/marks/Graphic.h"
#include "model/marks/Selection.h"
#include "model/marks/Text.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/framework/undo/UndoManager.h"

#include <utility>

namespace scrivlet {

namespace {

// The band's outline and veil reach a little past its rectangle.
constexpr double kBandRedisplayMargin = 10;

// Pen and Text are the only tools whose creation can be blocked on a press.
bool isBlockableTool(Tool tool)
{
    return tool == Tool::Pen || tool == Tool::Text;
}

} // namespace

// The selection and the commands each wrap the same host, so both see the same document and
// selection.
CanvasInteraction::CanvasInteraction(CanvasHost& host)
    : m_host(host), m_selection(host), m_commands(host)
{
}

CanvasInteraction::~CanvasInteraction() = default;

// Without a window controller the tool is None, and no press creates anything.
Tool CanvasInteraction::currentTool() const
{
    const WindowController* controller = m_host.windowController();
    return controller ? controller->currentTool() : Tool::None;
}

// ---- Press

void CanvasInteraction::mouseDown(Point p, int clickCount)
{
    // A second button pressed during a drag must not leave the first gesture's undo group open.
    if (m_isMouseDown)
        mouseUp(m_mouseLocation);
    // A press outside the bounds, or with no document, starts no gesture; with m_isMouseDown
    // false, the drag and release that follow are ignored.
    if (!m_host.bounds().contains(p) || !m_host.document()) {
        m_isMouseDown = false;
        return;
    }
    m_isMouseDown = true;
    // The one-shot permission is taken and cleared by every press that reaches here, whatever that
    // press goes on to do.
    const bool overrideBlock = std::exchange(m_overrideCreationBlock, false);
    // Any in-place edit ends before the hit test, so a press always lands on committed marks.
    m_host.stopEditingText();
    m_mouseLocation = p;
    // Gesture state is reset here; each press branch below sets only what it needs.
    m_panType = PanType::None;
    m_resizeHandle = -1;

    if (CropTarget* crop = m_host.crop()) {
        pressCrop(*crop, p, clickCount);
        return;
    }
    // Before any hit test: a Shift-press on a mark starts a band too.
    if (m_host.currentModifiers().testFlag(Qt::ShiftModifier)) {
        pressRubberBand(p);
        return;
    }
    // graphicUnderPoint writes the handle under p here; -1 means the body was hit.
    int handle = -1;
    if (auto hit = Graphic::graphicUnderPoint(p, &handle, m_host.document()->graphics())) {
        pressGraphic(hit, handle, clickCount);
        return;
    }
    pressEmptyCanvas(p, overrideBlock);
}

// The crop sees every press, including -1 for no handle. A handle starts a resize; a single click
// elsewhere starts a move. A double click elsewhere commits the crop.
void CanvasInteraction::pressCrop(CropTarget& crop, Point p, int clickCount)
{
    m_host.focusCrop();
    const int handle = crop.handleUnderPoint(p);
    crop.mouseDownOnHandle(handle, p);
    if (handle != -1) {
        m_resizeHandle = handle;
        m_panType = PanType::ResizeCrop;
        return;
    }
    if (clickCount < 2) {
        m_panType = PanType::MoveCrop;
        m_host.setCanvasCursor(QCursor(Qt::ClosedHandCursor));
        return;
    }
    m_host.doCrop();
}

void CanvasInteraction::pressRubberBand(Point p)
{
    // The band always starts from an empty selection; dragRubberBand then rebuilds it.
    m_selection.setIndexes({});
    m_rubberBand = std::make_unique<Selection>();
    m_rubberBand->setStartPoint(p);
    m_panType = PanType::RubberBand;
}

void CanvasInteraction::pressGraphic(const std::shared_ptr<Graphic>& graphic, int handle,
                                     int clickCount)
{
    Document& document = *m_host.document();
    // The mark may be moved to its proposed index before anything else; the index is read again
    // below because that move can change it.
    if (const auto index = graphic->indexInGraphics(document.graphics())) {
        const size_t proposed = graphic->proposedIndexInGraphics(document.graphics());
        if (proposed != *index)
            m_selection.moveGraphic(graphic, *index, proposed);
    }
    // A double click on a text starts editing and opens no undo group; m_panType stays None, so
    // the release does nothing.
    if (clickCount >= 2) {
        if (auto* text = dynamic_cast<Text*>(graphic.get())) {
            m_host.startEditingText(*text);
            return;
        }
    }
    const auto index = graphic->indexInGraphics(document.graphics());
    if (!index)
        return;
    // Pressing a mark that is already selected keeps the selection, so the drag moves all of it.
    // Example: with {0,2} selected, Ctrl-press on 1 gives {0,1,2}; without Ctrl it gives {1}.
    if (handle == -1) {
        m_panType = PanType::MoveMarks;
        m_host.setCanvasCursor(QCursor(Qt::ClosedHandCursor));
        beginGestureGroup();
        const IndexSet selected = m_selection.indexes();
        if (!selected.contains(*index)) {
            const bool command = m_host.currentModifiers().testFlag(Qt::ControlModifier);
            m_selection.setIndexes(command ? selected.byAdding(*index) : IndexSet{*index});
        }
        return;
    }
    // A handle press resizes only this mark. The selection shrinks to it, because the drag resizes
    // selected.front().
    m_panType = PanType::ResizeMark;
    m_resizeHandle = handle;
    beginGestureGroup();
    m_selection.setIndexes({*index});
}

void CanvasInteraction::pressEmptyCanvas(Point p, bool overrideBlock)
{
    // A blocked press still deselects, so that click only empties the selection.
    if (blockGraphicsCreationOnMouseDown(overrideBlock)) {
        m_selection.setIndexes({});
        return;
    }
    const Tool tool = currentTool();
    if (tool == Tool::Crop) {
        m_selection.setIndexes({});
        // If beginCrop fails, m_panType stays None and the drag and release do nothing.
        if (m_host.beginCrop(p)) {
            m_panType = PanType::CreateCrop;
            m_resizeHandle = CropTarget::kCreationSizingHandle;
        }
        return;
    }
    // Tools with no graphic class create nothing and leave the selection as it was.
    const GraphicClass* cls = graphicClassForTool(tool);
    if (!cls)
        return;
    m_selection.setIndexes({});
    m_panType = PanType::CreateMark;
    m_resizeHandle = cls->creationSizingHandle;
    // The group opens before the insertion, so the insertion and the whole drag make one undo
    // step.
    beginGestureGroup();
    Document& document = *m_host.document();
    m_creatingGraphic = cls->create(p);
    document.insertGraphics({m_creatingGraphic},
                            {m_creatingGraphic->proposedIndexInGraphics(document.graphics())});
}

bool CanvasInteraction::blockGraphicsCreationOnMouseDown(bool overrideBlock) const
{
    if (!isBlockableTool(currentTool()))
        return false;
    // The press that brings the focus back to the canvas (after text editing, say) never
    // creates a stroke or a text.
    if (!m_host.isFirstResponder())
        return true;
    // Example: Pen tool, canvas focused, one mark selected. The press is blocked unless the
    // permission was granted, for instance by switching to Pen.
    return !overrideBlock && !m_selection.indexes().isEmpty();
}

void CanvasInteraction::toolDidChange(Tool oldTool, Tool newTool)
{
    // Any other tool clears the permission.
    m_overrideCreationBlock = isBlockableTool(newTool);
    // Choosing the same tool again keeps the crop.
    if (oldTool != newTool)
        m_host.stopCrop();
    checkAndSetMouseCursor();
}

// ---- Drag

void CanvasInteraction::mouseDragged(Point q, Qt::KeyboardModifiers modifiers)
{
    if (!m_isMouseDown)
        return;
    // Deltas are step by step: a last location of (10,10) and q of (13,8) give (3,-2).
    const Point delta = q - m_mouseLocation;
    m_mouseLocation = q;
    switch (m_panType) {
    case PanType::CreateMark:
        // The handle returned replaces the current one for the next drag step.
        if (m_creatingGraphic)
            m_resizeHandle =
                m_creatingGraphic->resizeByMovingHandle(m_resizeHandle, delta, q, modifiers);
        break;
    case PanType::ResizeMark: {
        const auto selected = m_selection.graphics();
        if (!selected.empty())
            m_resizeHandle =
                selected.front()->resizeByMovingHandle(m_resizeHandle, delta, q, modifiers);
        break;
    }
    case PanType::MoveMarks:
        for (const auto& mark : m_selection.graphics())
            mark->translateWithDelta(delta, q);
        break;
    case PanType::RubberBand:
        dragRubberBand(q);
        break;
    case PanType::CreateCrop:
    case PanType::ResizeCrop:
        if (CropTarget* crop = m_host.crop())
            m_resizeHandle = crop->resizeByMovingHandle(m_resizeHandle, delta, q);
        break;
    case PanType::MoveCrop:
        if (CropTarget* crop = m_host.crop())
            crop->translateWithDelta(delta, q);
        break;
    case PanType::None:
        break;
    }
}

void CanvasInteraction::dragRubberBand(Point q)
{
    if (!m_rubberBand)
        return;
    m_rubberBand->setEndPoint(q);
    // From scratch on every step: marks the band leaves again drop out of the selection.
    const Rect band = m_rubberBand->rect();
    const auto& marks = m_host.document()->graphics();
    IndexSet inBand;
    for (size_t i = 0; i < marks.size(); ++i) {
        // The cheap bounds overlap is tested first. A mark must also pass isContentsInRect to
        // join.
        if (marks[i]->drawingBounds().intersects(band) && marks[i]->isContentsInRect(band))
            inBand.add(i);
    }
    m_selection.setIndexes(inBand);
    redisplayBand();
}

void CanvasInteraction::redisplayBand()
{
    // A negative inset grows the rectangle by 10 on every side, covering the outline and veil.
    m_host.setNeedsDisplayInRect(
        m_rubberBand->rect().insetBy(-kBandRedisplayMargin, -kBandRedisplayMargin));
}

// ---- Release

void CanvasInteraction::mouseUp(Point location)
{
    if (!m_isMouseDown)
        return;
    m_isMouseDown = false;
    // m_panType is None before finishGesture runs, so nothing it calls sees the finished gesture
    // as still running.
    finishGesture(std::exchange(m_panType, PanType::None));
    checkAndSetMouseCursor(location);
}

void CanvasInteraction::finishGesture(PanType pan)
{
    switch (pan) {
    case PanType::CreateMark:
        finishCreation();
        break;
    case PanType::ResizeMark:
        endGestureGroup(interaction::resizeActionName);
        break;
    case PanType::MoveMarks:
        // A click without a drag closes an empty group, which leaves no step.
        endGestureGroup(interaction::moveActionName);
        break;
    case PanType::RubberBand:
        // The band is redisplayed before the reset so that its last area gets repainted without
        // it.
        if (m_rubberBand) {
            redisplayBand();
            m_rubberBand.reset();
        }
        break;
    case PanType::CreateCrop:
        // A crop whose creation never completed is dropped at release.
        if (CropTarget* crop = m_host.crop(); crop && !crop->didGetCreated())
            m_host.stopCrop();
        break;
    case PanType::ResizeCrop:
    case PanType::MoveCrop:
    case PanType::None:
        break;
    }
}

void CanvasInteraction::finishCreation()
{
    // m_creatingGraphic is cleared before anything below runs, so creatingGraphic() no longer
    // reports the mark.
    const std::shared_ptr<Graphic> mark = std::move(m_creatingGraphic);
    m_creatingGraphic.reset();
    if (!mark) {
        // With no mark, the group is still closed, with no name, to keep begin and end paired.
        endGestureGroup(QString());
        return;
    }
    if (!mark->didGetCreated()) {
        takeBackCreation(mark);
    } else {
        if (auto* text = dynamic_cast<Text*>(mark.get()))
            m_host.startEditingText(*text);
        // The step is named with the mark's graphic class name, for example through the "Add"
        // format.
        endGestureGroup(interaction::addActionNameFormat.arg(mark->graphicClass().name));
    }
    // The mark's area is repainted in both cases: to show a kept mark, or to erase one taken back.
    m_host.setNeedsDisplayInRect(mark->drawingBounds());
}

void CanvasInteraction::takeBackCreation(const std::shared_ptr<Graphic>& mark)
{
    // Taking the group here means no later endGestureGroup closes it again.
    UndoManager* undo = std::exchange(m_gestureUndo, nullptr);
    // Whether closing the group made a step: only then is the latest step this creation.
    bool stepRecorded = false;
    if (undo) {
        // The observer records, from the close notification, whether closing the group produced a
        // step.
        const auto token = NotificationCenter::defaultCenter().observe(
            UndoManager::didCloseGroupNotification, undo, [&](const Notification& n) {
                const auto recorded = n.userInfo.find(UndoManager::stepRecordedKey);
                stepRecorded = recorded != n.userInfo.end() && recorded->second.toBool();
            });
        undo->endUndoGrouping();
    }
    Document* document = m_host.document();
    if (!document)
        return;
    // Something already took the mark out within the gesture; its step holds both halves.
    const auto index = mark->indexInGraphics(document->graphics());
    if (!index)
        return;
    // The step just recorded is exactly this creation, so undoing it removes the mark.
    if (stepRecorded) {
        // Undone with registration off, so no redo step is left either.
        undo->disableUndoRegistration();
        undo->undo();
        undo->enableUndoRegistration();
        return;
    }
    // The creation joined an enclosing group (the event's, opened when the press ended a text
    // edit) or nothing records at all: removing the mark records its inverse next to the
    // insertion, so undoing that group leaves the mark out as well.
    document->removeGraphicsAtIndexes({*index});
}

void CanvasInteraction::beginGestureGroup()
{
    // The manager is remembered so the same one closes the group later.
    m_gestureUndo = m_host.undoManager();
    if (m_gestureUndo)
        m_gestureUndo->beginUndoGrouping();
}

void CanvasInteraction::endGestureGroup(const QString& actionName)
{
    UndoManager* undo = std::exchange(m_gestureUndo, nullptr);
    if (!undo)
        return;
    // An empty name leaves whatever name the step already has.
    if (!actionName.isEmpty())
        undo->setActionName(actionName);
    undo->endUndoGrouping();
}

// ---- Cursor

void CanvasInteraction::mouseMoved(Point location)
{
    checkAndSetMouseCursor(location);
}

void CanvasInteraction::checkAndSetMouseCursor()
{
    checkAndSetMouseCursor(m_host.pixelAlignedMouseLocation());
}

void CanvasInteraction::checkAndSetMouseCursor(Point q)
{
    // When no rule picks a cursor, the arrow is shown.
    std::optional<QCursor> cursor;
    if (const CropTarget* crop = m_host.crop()) {
        cursor = crop->cursorForHandle(crop->handleUnderPoint(q));
    } else {
        int handle = -1;
        const Document* document = m_host.document();
        std::shared_ptr<Graphic> hit =
            document ? Graphic::graphicUnderPoint(q, &handle, document->graphics()) : nullptr;
        // The text being edited gets no mark cursor; the pointer then falls through to the
        // creation test.
        if (hit && hit.get() != m_host.editingText()) {
            cursor = hit->cursorForHandle(handle);
        } else if (!blockGraphicsCreationOnMouseDown(m_overrideCreationBlock)) {
            if (const auto shape = creationCursorForTool(currentTool()))
                cursor = QCursor(*shape);
        }
    }
    m_host.setCanvasCursor(cursor.value_or(QCursor(Qt::ArrowCursor)));
}

} // namespace scrivlet
