// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/ContentViewController.h"

#include "editor/EditorConstants.h"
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
    if (m_videoControlsView)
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
