// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/EditorConstants.h"
#include "editor/Tool.h"
#include "platform/core/IndexSet.h"
#include "platform/responder/Responder.h"
#include "platform/responder/ResponderChain.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace scrivlet {

class ContentViewController;
class Document;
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
// The window controller is also a responder: attached to its window, it comes after the window's
// widgets in the responder chain, and its document comes after it.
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

    // Shows `document` (or none); the content area is given it first. The caller keeps the
    // document alive while it is set.
    void setDocument(Document* document);
    // The document's undo manager; nullptr without a document.
    UndoManager* undoManager() const;

    // The window's content area (the canvas and what goes around it); nullptr for none.
    ContentViewController* contentViewController() const;
    void setContentViewController(ContentViewController* controller);

    // The top-level widget; the controller joins the responder chain after it.
    QWidget* window() const;
    void setWindow(QWidget* window);

    // ---- Shared state
    Tool currentTool() const { return m_currentTool; }
    // Stores a new tool and posts notifications::currentToolChanged with the old and new tool
    // numbers; the current tool again changes and posts nothing.
    void setCurrentTool(Tool tool);

    const IndexSet& selectionIndexes() const { return m_selectionIndexes; }
    // Stores the set and posts notifications::selectionIndexesChanged, also when the set is equal
    // to the old one (observers treat every post as "look again").
    void setSelectionIndexes(const IndexSet& indexes);

    // ---- Responder (the window's own actions come with its toolbar)
    bool respondsToAction(const QString& action) const override;
    void performAction(const QString& action, QObject* sender) override;
    Responder* nextResponder() const override;

private:
    Document* m_document = nullptr;
    QPointer<ContentViewController> m_contentViewController;
    QPointer<QWidget> m_window;
    ResponderChain::Attachment m_windowAttachment;
    Tool m_currentTool = Tool::Arrow;
    IndexSet m_selectionIndexes;
};

} // namespace scrivlet
