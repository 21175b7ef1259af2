// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/EditorConstants.h"
#include "editor/Tool.h"
#include "editor/color/ColorViewController.h"
#include "editor/popover/Popover.h"
#include "editor/toolbar/EditorToolbar.h"
#include "editor/window/ResizeMenu.h"
#include "platform/base/core/IndexSet.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/base/core/Observable.h"
#include "platform/framework/responder/Responder.h"
#include "platform/framework/responder/ResponderChain.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QWidget;

namespace scrivlet {

class ColorPickerButton;
class ContentViewController;
class ShareActions;
class Document;
class TitlebarRenameControl;
class OverlayViewController;
class UndoManager;
class View;

// The controller of one editor window: the one place that holds the editor's shared state for
// its document, the current tool and the selection.
//
// The selection is an index set into the document's marks. Nobody else keeps a selection: the
// canvas draws and edits what this set names, and every change goes through setSelectionIndexes,
// which announces it, so toolbar controls and the canvas follow one source.
//
// Both announcements carry the controller as their object: an editor part observes only its own
// window's controller, since every open document has one.
//
// It also runs the window's toolbar: tool switching (by button, menu or key), the colour and size
// controls, which show the selected marks' values (or the defaults when no selected mark takes
// the value, or a placeholder when they disagree) and set them, the resize menu, the colour
// popover and the share menu.
//
// The window controller is also a responder: attached to its window, it comes after the window's
// widgets in the responder chain, and its document comes after it. It answers Undo and Redo
// (refused while a crop is in progress, whose own history is empty), naming the menu items that
// validate them after the step they would take, and the tool keys.
//
// Option (Alt) enters drag-out mode only when pressed while the window is active; a window that
// becomes active with Alt held does not, since Alt+Tab is how windows are switched here.
//
// Main thread only.
class WindowController : public QObject, public Responder {
    Q_OBJECT
public:
    explicit WindowController(QObject* parent = nullptr);
    ~WindowController() override;

    Document* document() const { return m_document; }
    // The canvas of the window's content area; nullptr before the content area is set.
    View* canvasView() const;

    // Shows `document` (or none); the content area is given it first, then the toolbar adapts to
    // it, the window takes its size, the title follows its name and the rating question is
    // counted. The caller keeps the document alive while it is set.
    void setDocument(Document* document);
    // The document's undo manager; nullptr without a document.
    UndoManager* undoManager() const;

    // The window's content area (the canvas and what goes around it); nullptr for none.
    ContentViewController* contentViewController() const;
    void setContentViewController(ContentViewController* controller);

    // The top-level widget; the controller joins the responder chain after it.
    QWidget* window() const;
    void setWindow(QWidget* window);

    // The window's overlay messages ("Uploading", "Copied", ...), shown over its content; made
    // with the controller and owned by it.
    OverlayViewController* overlayViewController() const { return m_overlayViewController; }

    // The window's toolbar; the controller receives its items' actions.
    EditorToolbar* toolbar() const { return m_toolbar.data(); }
    void setToolbar(EditorToolbar* toolbar);
    // Once window, toolbar and content are set: the minimum size (545 + 45 per shown export
    // action by 310, fixed now), an empty selection, and the remembered Arrow variant as tool.
    void windowDidLoad();
    // Sizes the window to its content: the picture and the margin, within the screen.
    void resizeWindowToContent();
    // The window is closing: the shared colour panel closes too.
    void windowWillClose();
    // The window's title label, if it has one (the header of EditorWindowWidget).
    void setTitleHandler(std::function<void(const QString&)> handler);
    // The rename control over the window's title (not owned: the window holds it); "renameImage"
    // opens its popover and every share action first closes it.
    TitlebarRenameControl* renameControl() const;
    void setRenameControl(TitlebarRenameControl* control);

    // ---- Shared state
    Tool currentTool() const { return m_currentTool; }
    // Stores a new tool and posts notifications::currentToolChanged with the old and new tool
    // numbers; the current tool again changes and posts nothing.
    void setCurrentTool(Tool tool);

    const IndexSet& selectionIndexes() const { return m_selectionIndexes; }
    // Stores the set and posts notifications::selectionIndexesChanged, also when the set is equal
    // to the old one (observers treat every post as "look again").
    void setSelectionIndexes(const IndexSet& indexes);

    // ---- Toolbar actions
    // Makes the tool of `sender` (a tool button) current and switches the button on, also when
    // the tool was current already.
    void changeTool(QWidget* sender);
    // Sets size index `size` on the selected marks that take one and for new marks and texts.
    void changeGraphicsSize(double size);
    // Resizes the picture, every mark and a crop in progress to `percent`, as one step "Scale".
    void resizeImage(int percent);
    void showResizeMenu(QWidget* sender);
    void showColorPopover(QWidget* sender);
    void showShareMenu(QWidget* sender);
    // Shows the selected marks' colour and size on the toolbar (see the class comment).
    void updateControls();

    // The share actions (upload, copy, e-mail, ...) and the window's UI lock.
    ShareActions& shareActions() const { return *m_shareActions; }
    // Locked while an upload or a GIF runs: the window then refuses to close.
    bool isUILocked() const;

    ResizeMenu* resizeMenu() const { return m_resizeMenu.data(); }
    Popover* colorPopover() const { return m_colorPopover.data(); }
    ColorViewController* colorViewController() const { return m_colorViewController.data(); }

    // ---- Responder
    bool respondsToAction(const QString& action) const override;
    bool validateAction(const QString& action, QObject* sender) const override;
    void performAction(const QString& action, QObject* sender) override;
    Responder* nextResponder() const override;

private:
    void observeDocument(Document* document);
    void syncTitle();
    bool hasCrop() const;
    // Whether Undo (or Redo) may run now; names `item` after the step it would take.
    bool validateUndo(bool undo, QAction* item) const;
    bool isVideoDocument() const;
    QWidget* toolView(const QString& identifier) const;

    Document* m_document = nullptr;
    OverlayViewController* m_overlayViewController = nullptr;
    QPointer<ContentViewController> m_contentViewController;
    QPointer<QWidget> m_window;
    ResponderChain::Attachment m_windowAttachment;
    QPointer<EditorToolbar> m_toolbar;
    QPointer<ResizeMenu> m_resizeMenu;
    QPointer<Popover> m_colorPopover;
    QPointer<ColorViewController> m_colorViewController;
    QPointer<TitlebarRenameControl> m_renameControl;
    std::function<void(const QString&)> m_titleHandler;
    std::vector<NotificationCenter::Token> m_documentTokens;
    Observation m_filenameObservation;
    Tool m_currentTool = Tool::Arrow;
    IndexSet m_selectionIndexes;
    std::unique_ptr<ShareActions> m_shareActions;
};

} // namespace scrivlet
