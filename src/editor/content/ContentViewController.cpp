// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/ContentViewController.h"

#include "editor/EditorConstants.h"
#include "editor/canvas/CanvasView.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/content/ContentView.h"
#include "editor/content/ScrollView.h"
#include "editor/content/ViewGeometry.h"
#include "editor/drag/DragViewController.h"
#include "editor/overlay/OverlayView.h"
#include "editor/overlay/OverlayViewController.h"
#include "editor/protips/ProTipController.h"
#include "editor/window/WindowController.h"
#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"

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
    m_dragViewController.reset();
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

// ---- Drag-out mode

void ContentViewController::startDragMode(QObject* sender, const QByteArray& data,
                                          const QString& filePath)
{
    if (m_dragViewController || !m_view)
        return;
    const bool byAltKey = sender == nullptr;
    if (byAltKey)
        UserDefaults::standard().setValue(proTipKeys::drag, true);
    else
        ProTipController::sharedController().showDragProTip();
    if (byAltKey && m_canvasViewController->textView())
        return;

    m_dragViewController = std::make_unique<DragViewController>();
    m_dragViewController->setContentViewController(this);
    m_dragViewController->setDocument(m_document);
    m_dragViewController->setDelegate(this);
    m_dragViewController->setData(data);
    m_dragViewController->setFilePath(filePath);
    m_dragViewController->setWasInitializedWithAltKey(byAltKey);
    m_dragViewController->addViewToView(m_view, canvasViewFrame());
    // The canvas leaves the content; its controller keeps it, hidden, for the way back.
    if (ScrollView* scroll = m_canvasViewController->scrollView())
        scroll->hide();
    // The mode's view takes the keys the canvas had.
    if (QWidget* view = m_dragViewController->view()) {
        view->setFocusPolicy(Qt::StrongFocus);
        view->setFocus(Qt::OtherFocusReason);
    }
    m_dragViewController->startTransition();
}

void ContentViewController::endDragMode(QObject*)
{
    if (m_dragViewController)
        m_dragViewController->endTransition();
}

void ContentViewController::dragModeDidEnd()
{
    if (!m_dragViewController || !m_view)
        return;
    if (ScrollView* scroll = m_canvasViewController->scrollView()) {
        layoutViews();
        scroll->show();
        scroll->raise();
    }
    // A child added later lies above the overlay: put the overlay on top again.
    WindowController* controller = windowController();
    OverlayViewController* overlay = controller ? controller->overlayViewController() : nullptr;
    if (QWidget* message = overlay ? overlay->view() : nullptr; message && message->parentWidget())
        message->raise();
    if (QWidget* canvas = m_canvasViewController->canvasView())
        canvas->setFocus(Qt::OtherFocusReason);
    if (QWidget* view = m_dragViewController->view())
        view->hide();
    // Called from the controller's own animation callback: it goes once that has returned.
    m_dragViewController.release()->deleteLater();
}

} // namespace scrivlet
