// SPDX-License-Identifier: GPL-3.0-or-later
// The window controller as a responder: which commands it takes and how it runs them.
#include "editor/window/WindowController.h"

#include "editor/canvas/CanvasCrop.h"
#include "editor/canvas/CanvasView.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/color/ColorPanel.h"
#include "editor/color/ColorPickerButton.h"
#include "editor/content/ContentView.h"
#include "editor/content/ContentViewController.h"
#include "editor/content/WindowSizing.h"
#include "editor/interaction/CanvasInteraction.h"
#include "editor/overlay/OverlayViewController.h"
#include "editor/protips/ProTipController.h"
#include "editor/rename/TitlebarRenameControl.h"
#include "editor/share/ShareActions.h"
#include "editor/toolbar/EmojiButton.h"
#include "editor/toolbar/ResizeToolbarControl.h"
#include "editor/toolbar/ToolSizeSlider.h"
#include "editor/toolbar/ToolbarExportActions.h"
#include "editor/window/MarkValues.h"
#include "editor/window/RatingPrompt.h"
#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "model/marks/Text.h"
#include "platform/base/core/Log.h"
#include "platform/formats/archive/LegacyColorCodec.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/undo/UndoManager.h"
#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QTimer>
#include <QWidget>

namespace scrivlet {

namespace {

// The names respondsToAction, validateAction and performAction compare incoming actions against.
const QString undoAction = QStringLiteral("undo");
const QString redoAction = QStringLiteral("redo");
const QString altKeyDownAction = QStringLiteral("altKeyDown");
const QString altKeyUpAction = QStringLiteral("altKeyUp");
const QString endDragModeAction = QStringLiteral("endDragMode");
const QString renameImageAction = QStringLiteral("renameImage");

} // namespace

TitlebarRenameControl* WindowController::renameControl() const
{
    // Not owned: null once the rename control is deleted.
    return m_renameControl.data();
}

void WindowController::setRenameControl(TitlebarRenameControl* control)
{
    m_renameControl = control;
}

// ---- Responder

bool WindowController::isUILocked() const
{
    // The UI lock is held by the share actions.
    return m_shareActions->isLocked();
}

bool WindowController::respondsToAction(const QString& action) const
{
    // Tool item identifiers are also action names, so a tool key reaches this controller and from
    // it the toolbar.
    return ShareActions::isShareAction(action) || action == undoAction || action == redoAction ||
           action == altKeyDownAction || action == altKeyUpAction || action == endDragModeAction ||
           action == renameImageAction || EditorToolbar::toolsItemIdentifiers().contains(action);
}

bool WindowController::validateAction(const QString& action, QObject* sender) const
{
    // Share actions and Undo/Redo are validated before the lock check: ShareActions validates its
    // own, and validateUndo checks the lock itself after retitling the item.
    if (ShareActions::isShareAction(action))
        return m_shareActions->validate(action);
    if (action == undoAction || action == redoAction)
        return validateUndo(action == undoAction, qobject_cast<QAction*>(sender));
    // A locked window takes no command; only the Alt key's state is followed.
    if (isUILocked() && action != altKeyDownAction && action != altKeyUpAction &&
        action != endDragModeAction)
        return false;
    if (EditorToolbar::toolsItemIdentifiers().contains(action)) {
        // A tool command is valid only while its button exists and is enabled, so a disabled Crop
        // button blocks its key too.
        const QWidget* view = toolView(action);
        return view && view->isEnabled();
    }
    // Every other command this controller answers is valid while the window is unlocked.
    return true;
}

bool WindowController::validateUndo(bool undo, QAction* item) const
{
    // While a crop runs, its own (empty) history stands in for the document's.
    const UndoManager* history = hasCrop() ? nullptr : undoManager();
    // The item is retitled even when the step is refused, and reads plain "Undo" or "Redo" during
    // a crop or without a document.
    if (item) {
        QString title = undo ? QStringLiteral("Undo") : QStringLiteral("Redo");
        if (history)
            title = undo ? history->undoMenuItemTitle() : history->redoMenuItemTitle();
        item->setText(title);
    }
    // Without a history, or while the window is locked, the step is refused; the title is set
    // already.
    if (!history || isUILocked())
        return false;
    return undo ? history->canUndo() : history->canRedo();
}

void WindowController::performAction(const QString& action, QObject* sender)
{
    if (ShareActions::isShareAction(action)) {
        m_shareActions->perform(action, sender);
        return;
    }
    // Without a document, Undo and Redo only commit the panel session.
    if (action == undoAction || action == redoAction) {
        // Colours picked in the panel are recorded before the history moves.
        if (m_colorViewController)
            m_colorViewController->commitPanelSession();
        if (m_document)
            action == undoAction ? m_document->undoManager().undo()
                                 : m_document->undoManager().redo();
        return;
    }
    if (action == altKeyDownAction) {
        // Only the active window enters drag-out mode, and only for a fresh press.
        if (m_window && m_window->isActiveWindow())
            ResponderChain::shared().sendAction(QStringLiteral("dragImage"), nullptr, m_window);
        return;
    }
    if (action == altKeyUpAction) {
        // While the document exports, releasing Alt does not end drag mode.
        if (m_document && !m_document->isExporting())
            ResponderChain::shared().sendAction(QStringLiteral("endDragMode"), nullptr, m_window);
        return;
    }
    if (action == endDragModeAction) {
        if (m_contentViewController)
            m_contentViewController->endDragMode(sender);
        return;
    }
    if (action == renameImageAction) {
        // Only opens: the command leaves a shown popover as it is.
        if (m_renameControl && !m_renameControl->isPopoverShown())
            m_renameControl->showPopover();
        return;
    }
    // Whatever is left is a tool identifier, handed to the toolbar as a tool key; without a
    // toolbar it does nothing.
    if (m_toolbar)
        m_toolbar->performToolKey(action);
}

Responder* WindowController::nextResponder() const
{
    // A document joins the chain by being a responder itself.
    return dynamic_cast<Responder*>(m_document);
}

} // namespace scrivlet
