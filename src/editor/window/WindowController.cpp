// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/window/WindowController.h"

#include "editor/canvas/CanvasView.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/content/ContentViewController.h"
#include "model/document/Document.h"
#include "platform/core/NotificationCenter.h"

#include <QWidget>

namespace scrivlet {

WindowController::WindowController(QObject* parent) : QObject(parent) {}

WindowController::~WindowController() = default;

View* WindowController::canvasView() const
{
    if (!m_contentViewController || !m_contentViewController->canvasViewController())
        return nullptr;
    return m_contentViewController->canvasViewController()->canvasView();
}

void WindowController::setDocument(Document* document)
{
    // Set before the content area binds, so what the canvas asks of the window while binding
    // already names the document.
    m_document = document;
    if (m_contentViewController)
        m_contentViewController->setDocument(document);
}

ContentViewController* WindowController::contentViewController() const
{
    return m_contentViewController.data();
}

UndoManager* WindowController::undoManager() const
{
    return m_document != nullptr ? &m_document->undoManager() : nullptr;
}

void WindowController::setContentViewController(ContentViewController* controller)
{
    m_contentViewController = controller;
    if (controller)
        controller->setWindowController(this);
}

QWidget* WindowController::window() const
{
    return m_window.data();
}

void WindowController::setWindow(QWidget* window)
{
    m_windowAttachment.reset();
    m_window = window;
    if (window != nullptr)
        m_windowAttachment = ResponderChain::shared().attach(window, this);
}

void WindowController::setCurrentTool(Tool tool)
{
    if (tool == m_currentTool)
        return;
    const Tool old = m_currentTool;
    m_currentTool = tool;
    NotificationCenter::defaultCenter().post(
        notifications::currentToolChanged, this,
        {{notifications::currentToolChangedOldToolKey, toolNumber(old)},
         {notifications::currentToolChangedNewToolKey, toolNumber(tool)}});
}

void WindowController::setSelectionIndexes(const IndexSet& indexes)
{
    m_selectionIndexes = indexes;
    NotificationCenter::defaultCenter().post(notifications::selectionIndexesChanged, this);
    // Delete and Select All depend on the selection; their menu items and shortcuts follow it.
    ResponderChain::shared().revalidate();
}

bool WindowController::respondsToAction(const QString& action) const
{
    return false;
}

void WindowController::performAction(const QString& action, QObject* sender) {}

Responder* WindowController::nextResponder() const
{
    // A document joins the chain by being a responder itself.
    return dynamic_cast<Responder*>(m_document);
}

} // namespace scrivlet
