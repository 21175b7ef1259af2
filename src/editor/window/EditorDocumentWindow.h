// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/framework/document/DocumentWindow.h"

#include <QPointer>

#include <memory>

namespace scrivlet {

class ContentViewController;
class Document;
class EditorWindowWidget;
class WindowController;

// One editor window of a document, as the document holds it: the one owner of the window's
// controllers (window and content) and of its widget. The document keeps it for as long as the
// window is open; closing the window by the window manager asks the document first (it may put
// a question to the user) and the document then closes it through closeWindow.
//
// The widget goes with a deferred delete: a close may come from inside the widget's own event
// handling, where deleting it at once would pull the floor from under Qt.
class EditorDocumentWindow final : public DocumentWindow {
public:
    explicit EditorDocumentWindow(Document& document);
    ~EditorDocumentWindow() override;

    // Makes every document's windows editor windows (Document::installWindowFactory) and gives
    // their canvases the crop tool. The application calls it once at start.
    static void install();

    void showWindow() override;
    void bringToFront() override;
    void closeWindow() override;
    QObject* windowObject() const override;

    WindowController& windowController() const { return *m_windowController; }
    ContentViewController& contentViewController() const { return *m_contentViewController; }
    EditorWindowWidget* widget() const { return m_widget.data(); }

private:
    void closeRequested();

    Document* m_document;
    std::unique_ptr<WindowController> m_windowController;
    std::unique_ptr<ContentViewController> m_contentViewController;
    QPointer<EditorWindowWidget> m_widget;
    bool m_closed = false;
};

} // namespace scrivlet
