// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/window/EditorDocumentWindow.h"

#include "editor/content/ContentView.h"
#include "editor/content/ContentViewController.h"
#include "editor/crop/Crop.h"
#include "editor/rename/TitlebarRenameControl.h"
#include "editor/share/ShareActions.h"
#include "editor/video/VideoPlayback.h"
#include "editor/window/EditorActions.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/WindowController.h"
#include "model/document/Document.h"

namespace scrivlet {

EditorDocumentWindow::EditorDocumentWindow(Document& document)
    : m_document(&document), m_windowController(std::make_unique<WindowController>()),
      m_contentViewController(std::make_unique<ContentViewController>())
{
    m_widget = new EditorWindowWidget();
    // Closing the widget must not delete it: the destructor's deleteLater does that, so m_widget
    // stays valid between close and destruction.
    m_widget->setAttribute(Qt::WA_DeleteOnClose, false);
    // The content controller is handed over before the window and toolbar. windowDidLoad runs only
    // after the window, toolbar and rename control are set, and the document comes last.
    m_windowController->setContentViewController(m_contentViewController.get());
    m_widget->setContentView(m_contentViewController->view());
    m_windowController->setWindow(m_widget);
    m_windowController->setToolbar(m_widget->toolbar());
    EditorActions::shared().addTo(m_widget);
    // The handler holds a QPointer, so a title arriving after the widget has gone does nothing.
    QPointer<EditorWindowWidget> widget = m_widget;
    m_windowController->setTitleHandler([widget](const QString& title) {
        if (widget)
            widget->setTitle(title);
    });
    // The drag starter likewise checks the content controller, which may be gone by the time
    // sharing calls it.
    QPointer<ContentViewController> content = m_contentViewController.get();
    m_windowController->shareActions().setDragModeStarter(
        [content](QObject* sender, const QByteArray& data, const QString& filePath) {
            if (content)
                content->startDragMode(sender, data, filePath);
        });
    // The window holds the control; the controller only reaches it.
    m_windowController->setRenameControl(
        new TitlebarRenameControl(m_widget->titleLabel(), m_windowController.get()));
    m_windowController->windowDidLoad();
    m_windowController->setDocument(&document);
    // The handler captures this. The destructor closes with closeWithoutAsking first, which
    // bypasses the handler, so it is not called during teardown.
    m_widget->setCloseHandler([this] { closeRequested(); });
}

EditorDocumentWindow::~EditorDocumentWindow()
{
    // Closing first lets the controller get windowWillClose while it still has its document and
    // window. closeWindow returns at once if already closed.
    closeWindow();
    m_windowController->setDocument(nullptr);
    m_windowController->setWindow(nullptr);
    // The QPointer is null if Qt already deleted the widget.
    if (m_widget)
        m_widget->deleteLater();
}

void EditorDocumentWindow::install()
{
    Crop::install();
    VideoPlayback::install();
    ShareActions::registerDefaults();
    // The document gets a new shared EditorDocumentWindow for each window it makes.
    Document::installWindowFactory(
        [](Document& document) { return std::make_shared<EditorDocumentWindow>(document); });
}

void EditorDocumentWindow::showWindow()
{
    if (m_widget)
        m_widget->show();
}

void EditorDocumentWindow::bringToFront()
{
    if (!m_widget)
        return;
    // The window is shown before it is raised and activated, because a hidden window cannot be
    // raised or take activation.
    m_widget->show();
    m_widget->raise();
    m_widget->activateWindow();
}

void EditorDocumentWindow::closeRequested()
{
    Document* document = m_document;
    // There is nothing to ask once the window is closed or has no document.
    if (document == nullptr || m_closed)
        return;
    // An upload or a GIF is running for this window: it stays until that has ended.
    if (m_windowController->isUILocked())
        return;
    // The answer may come later (after a question to the user) or never, if the window went in
    // the meantime; it acts only on a document that is still open.
    QPointer<EditorWindowWidget> widget = m_widget;
    // The reply may arrive after this object is gone, so the lambda captures only the document and
    // a guarded widget. The document is closed only if the widget still exists and the document is
    // not already closed.
    document->canClose([document, widget](bool shouldClose) {
        if (shouldClose && widget && !document->isClosed())
            document->close();
    });
}

void EditorDocumentWindow::closeWindow()
{
    if (m_closed)
        return;
    // The flag is set before windowWillClose and the widget close, so any nested call to
    // closeWindow returns at once.
    m_closed = true;
    m_windowController->windowWillClose();
    if (m_widget)
        m_widget->closeWithoutAsking();
}

QObject* EditorDocumentWindow::windowObject() const
{
    // The result is null once the widget has been deleted.
    return m_widget.data();
}

} // namespace scrivlet
