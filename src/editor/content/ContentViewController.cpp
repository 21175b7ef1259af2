// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/ContentViewController.h"

#include "editor/EditorConstants.h"
#include "editor/canvas/CanvasView.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/content/ContentView.h"
#include "editor/content/ScrollView.h"
#include "editor/content/ViewGeometry.h"
#include "editor/window/WindowController.h"
#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "platform/base/core/Log.h"

namespace scrivlet {

namespace {

ContentViewController::VideoControlsFactory& videoControlsFactory()
{
    static ContentViewController::VideoControlsFactory factory;
    return factory;
}

} // namespace

void ContentViewController::setVideoControlsFactory(VideoControlsFactory factory)
{
    videoControlsFactory() = std::move(factory);
}

ContentViewController::ContentViewController(QObject* parent)
    : QObject(parent), m_view(new ContentView()),
      m_canvasViewController(std::make_unique<CanvasViewController>())
{
    m_canvasViewController->scrollView()->setParent(m_view);
    m_view->setLayoutFunction([this] { layoutViews(); });
    layoutViews();
}

ContentViewController::~ContentViewController()
{
    Log::debug(editorLogs::category, logs::dealloc(Log::describe("ContentViewController", this)));
    // The bar holds the canvas's player, which goes with the document.
    delete m_videoControlsView.data();
    m_canvasViewController->setDocument(nullptr);
    m_canvasViewController.reset();
    if (m_view && !m_view->parent())
        delete m_view.data();
}

ContentView* ContentViewController::view() const
{
    return m_view.data();
}

WindowController* ContentViewController::windowController() const
{
    return m_windowController.data();
}

void ContentViewController::setWindowController(WindowController* controller)
{
    m_windowController = controller;
    m_canvasViewController->setWindowController(controller);
}

void ContentViewController::setDocument(Document* document)
{
    // The bar was made for the player of the document bound so far, which goes with it.
    if (document != m_document)
        delete m_videoControlsView.data();
    m_document = document;
    m_canvasViewController->setDocument(document);
    if (isVideoDocument())
        createVideoControls();
    layoutViews();
}

bool ContentViewController::isVideoDocument() const
{
    return m_document && m_document->documentType() == DocumentType::Video;
}

Rect ContentViewController::canvasViewFrame(Size contentSize, bool isVideo)
{
    const double bar = isVideo ? videoBarHeight : 0;
    return {0, bar, contentSize.width, contentSize.height - bar};
}

Rect ContentViewController::canvasViewFrame() const
{
    const QSize size = m_view ? m_view->size() : QSize();
    return canvasViewFrame(Size::fromQt(QSizeF(size)), isVideoDocument());
}

Size ContentViewController::desiredContentSize() const
{
    const Image* image = m_document ? m_document->image() : nullptr;
    Size size = image ? image->image().pointSize() : Size();
    if (m_videoControlsView)
        size.height += m_videoControlsView->height();
    return size;
}

void ContentViewController::createVideoControls()
{
    if (m_videoControlsView || !videoControlsFactory() || !m_view)
        return;
    m_videoControlsView =
        videoControlsFactory()(m_canvasViewController->videoPlayer(), m_view.data());
    if (!m_videoControlsView)
        return;
    // A click gives the focus to the first widget up the parents that takes it by click, which
    // is this content view, and Space would no longer reach the canvas after a click on the bar.
    // Qt stops looking at a widget whose focus proxy has the focus: with the canvas as the bar's
    // proxy, a click on the bar leaves the focus where it was.
    m_videoControlsView->setFocusProxy(m_canvasViewController->canvasView());
    m_videoControlsView->show();
}

void ContentViewController::layoutViews()
{
    if (!m_view)
        return;
    const double height = m_view->height();
    if (ScrollView* scroll = m_canvasViewController->scrollView())
        scroll->setGeometry(ViewGeometry::toQt(canvasViewFrame(), height).toRect());
    if (m_videoControlsView) {
        // Along the bottom edge, as wide as the content.
        m_videoControlsView->setGeometry(
            ViewGeometry::toQt(Rect(0, 0, m_view->width(), videoBarHeight), height).toRect());
    }
}

} // namespace scrivlet
