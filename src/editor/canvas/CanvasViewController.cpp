// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/CanvasViewController.h"

#include "editor/EditorConstants.h"
#include "editor/Tool.h"
#include "editor/canvas/CanvasCropSession.h"
#include "editor/canvas/CanvasView.h"
#include "editor/canvas/EmojiText.h"
#include "editor/canvas/InPlaceTextEditor.h"
#include "editor/content/ScrollView.h"
#include "editor/interaction/CanvasInteraction.h"
#include "editor/text/TextEditingView.h"
#include "editor/window/WindowController.h"
#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/content/Video.h"
#include "model/document/Document.h"
#include "model/marks/Text.h"
#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/undo/UndoManager.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace {

VideoPlayerFactory& videoPlayerFactory()
{
    // One factory is shared by every controller; it stays empty until set and is read only in
    // bind, so setting it affects documents bound later.
    static VideoPlayerFactory factory;
    return factory;
}

} // namespace

void CanvasViewController::setCropFactory(CropFactory factory)
{
    CanvasCropSession::setFactory(std::move(factory));
}

void CanvasViewController::setVideoPlayerFactory(VideoPlayerFactory factory)
{
    videoPlayerFactory() = std::move(factory);
}

CanvasViewController::CanvasViewController(QObject* parent)
    : QObject(parent), m_interaction(std::make_unique<CanvasInteraction>(*this)),
      m_textEditor(std::make_unique<InPlaceTextEditor>(*this))
{
    // The scroll view has no parent; the destructor deletes it if nobody has reparented it. The
    // container starts at 0 × 0 until a document gives it the picture's size, and the canvas view
    // is its child, kept covering it by the Resize filter.
    m_scrollView = new ScrollView();
    m_container = new QWidget();
    m_container->resize(0, 0);
    m_canvasView = new CanvasView(m_container);
    m_canvasView->setGeometry(m_container->rect());
    m_canvasView->setInteraction(m_interaction.get());
    // The crop session resizes the container through this callback, as a crop can change the
    // picture's size.
    m_cropSession = std::make_unique<CanvasCropSession>(
        m_canvasView, [this](Size size) { setContainerSize(size); });
    m_container->installEventFilter(this);
    m_scrollView->setDocumentView(m_container);
    // Keys reach the controller when the focus is parked on its own view (after text editing).
    m_scrollView->installEventFilter(this);
    // The gesture object's commands join the responder chain at the scroll view, and the
    // attachment keeps them there until reset in the destructor.
    m_commandsAttachment =
        ResponderChain::shared().attach(m_scrollView, &m_interaction->commands());

    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_notificationTokens.push_back(
        center.observe(notifications::createEmojiText, nullptr,
                       [this](const Notification& n) { createCenteredEmojiText(n); }));
    m_notificationTokens.push_back(
        center.observe(notifications::currentToolChanged, nullptr,
                       [this](const Notification& n) { currentToolChanged(n); }));
    m_notificationTokens.push_back(
        center.observe(notifications::selectionIndexesChanged, nullptr,
                       [this](const Notification& n) { selectionIndexesChanged(n); }));
}

CanvasViewController::~CanvasViewController()
{
    Log::debug(editorLogs::category, logs::dealloc(Log::describe("CanvasViewController", this)));
    // The tokens go first so that no notification reaches a controller that is being torn down.
    m_notificationTokens.clear();
    // Both still reach the document: it is unbound only below.
    stopEditingText();
    stopCrop();
    setDocument(nullptr);
    m_commandsAttachment.reset();
    if (m_canvasView)
        m_canvasView->setInteraction(nullptr);
    if (m_scrollView && !m_scrollView->parent())
        delete m_scrollView.data();
}

void CanvasViewController::setWindowController(WindowController* controller)
{
    m_windowController = controller;
}

// ---- Binding

void CanvasViewController::setDocument(Document* document)
{
    // Binding the same document again does nothing; switching documents unbinds the old one before
    // binding the new one.
    if (document == m_document)
        return;
    if (m_document)
        unbind();
    if (document)
        bind(*document);
}

void CanvasViewController::bind(Document& document)
{
    if (!m_canvasView || !m_container || !m_scrollView)
        return; // the window took the views along already
    m_canvasView->setGraphics(&document.graphics());
    Image* image = document.image();
    // A document without a picture leaves the container at zero size.
    setContainerSize(image ? image->image().pointSize() : Size());
    m_canvasView->setImage(image);
    if (Video* video = document.video(); video && videoPlayerFactory()) {
        const Rect frame(Point(0, 0), video->displaySize());
        // The guarded pointer turns a frame that arrives after the canvas is gone into a no-op.
        // The frame rectangle is fixed at bind time from the video's display size at the origin.
        QPointer<CanvasView> canvas = m_canvasView;
        m_videoPlayer = videoPlayerFactory()(*video, [canvas, frame](const QImage& f) {
            if (canvas)
                canvas->setVideoFrame(f, frame);
        });
    }
    m_document = &document;
    m_graphicsObserver.observe(
        document, {.removed = [this](const GraphicList& marks) { graphicsRemoved(marks); },
                   .inserted = [this](const GraphicList& marks) { graphicsInserted(marks); },
                   .boundsChanged =
                       [this](const Graphic& g, const Rect& before, const Rect& after) {
                           if (!m_canvasView)
                               return;
                           // Both the old and the new bounds are repainted, so a moved mark leaves
                           // no trail behind.
                           m_canvasView->graphicDidChange(g, before);
                           m_canvasView->graphicDidChange(g, after);
                       },
                   .contentsChanged =
                       [this](const Graphic& g) {
                           if (m_canvasView)
                               m_canvasView->graphicDidChange(g, g.drawingBounds());
                       }});
    observeImage(image);
    // The canvas takes the focus on every bind, which schedules the first-responder turn-on a turn
    // later.
    m_canvasView->setFocus();
    m_scrollView->scrollToTop();
}

void CanvasViewController::unbind()
{
    // Text editing and the crop end while the document is still bound, because both still reach
    // it.
    stopEditingText();
    stopCrop();
    m_graphicsObserver.stop();
    m_imageObservations.clear();
    // The player goes before the frame is cleared; once destroyed it stops calling showFrame, so
    // no frame comes back afterward. The empty rectangle of the cleared frame repaints nothing
    // itself, but setImage's full repaint covers it.
    m_videoPlayer.reset();
    if (m_canvasView) {
        m_canvasView->setGraphics(nullptr);
        m_canvasView->setImage(nullptr);
        m_canvasView->setVideoFrame(QImage(), Rect());
    }
    m_document = nullptr;
}

void CanvasViewController::setContainerSize(Size pointSize)
{
    if (!m_container)
        return;
    // Widgets are whole points; a picture of a fractional size is covered, its top edge in the
    // last point row.
    const auto side = [](double v) {
        // A non-finite or non-positive side becomes 0, and a fractional one rounds up, capped at
        // 1e6 points; for example, 640.4 becomes 641.
        return std::isfinite(v) && v > 0 ? int(std::min(std::ceil(v), 1e6)) : 0;
    };
    m_container->resize(side(pointSize.width), side(pointSize.height));
}

void CanvasViewController::observeImage(Image* image)
{
    m_imageObservations.clear();
    if (!image)
        return;
    // A resize announces the scale and a crop or its undo the picture; both change the size.
    for (const QString& key : {Image::scaleKey, Image::imageKey}) {
        m_imageObservations.push_back(image->observe(key, [this](const Change& change) {
            // The prior half of a change is skipped, so the size is read only once it has changed.
            if (!change.isPrior)
                imageDidChange();
        }));
    }
}

void CanvasViewController::imageDidChange()
{
    Image* image = m_document ? m_document->image() : nullptr;
    if (!image)
        return;
    // The container is resized before the backdrop is dropped, so the repaint uses the new size.
    setContainerSize(image->image().pointSize());
    if (m_canvasView)
        m_canvasView->backdropDidChange();
}

bool CanvasViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The event's type is looked at before the watched view: a view being destroyed still sends
    // events, and reading its guarded pointer then would take what is left of it (a QWidget) for
    // the view's own class.
    if (event->type() == QEvent::Resize && watched == m_container && m_canvasView) {
        // The canvas covers its container, whatever size the container takes.
        m_canvasView->setGeometry(m_container->rect());
    } else if (event->type() == QEvent::KeyPress && watched == m_scrollView) {
        if (handleKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

bool CanvasViewController::handleKey(QKeyEvent* event)
{
    // This is the same key order as CanvasView::keyPressEvent (crop first, then commands), for
    // keys that reach the scroll view while the focus is parked there.
    CanvasCrop* crop = m_cropSession->crop();
    if (crop && crop->keyDown(event->key(), event->modifiers()))
        return true;
    return m_interaction->commands().keyDown(event->key(), event->modifiers());
}

// ---- Observation

void CanvasViewController::graphicsInserted(const GraphicList& inserted)
{
    for (const auto& mark : inserted) {
        if (m_canvasView)
            m_canvasView->graphicDidChange(*mark, mark->drawingBounds());
    }
    // Inserted marks can change which commands apply, so the responder chain revalidates.
    ResponderChain::shared().revalidate();
}

void CanvasViewController::graphicsRemoved(const GraphicList& removed)
{
    for (const auto& mark : removed) {
        if (m_canvasView)
            m_canvasView->graphicDidChange(*mark, mark->drawingBounds());
        if (mark.get() == editingText())
            stopEditingText();
    }
    // Each removal empties the selection, as the remaining indexes may have shifted.
    setSelectionIndexes({});
}

void CanvasViewController::setSelectionIndexes(const IndexSet& indexes)
{
    // The selection is held by the window controller; it notifies, and selectionIndexesChanged
    // then passes it to the canvas view.
    if (m_windowController)
        m_windowController->setSelectionIndexes(indexes);
}

bool CanvasViewController::isOwnWindowController(const void* object) const
{
    return m_windowController && object == m_windowController.data();
}

void CanvasViewController::currentToolChanged(const Notification& notification)
{
    if (!isOwnWindowController(notification.object))
        return;
    const auto number = [&](const QString& key) {
        const auto it = notification.userInfo.find(key);
        // A missing key or a value that is not a number counts as Tool::None.
        return it == notification.userInfo.end() ? int(Tool::None)
                                                 : int(it->second.toInt(int(Tool::None)));
    };
    m_interaction->toolDidChange(
        toolFromNumber(number(notifications::currentToolChangedOldToolKey)),
        toolFromNumber(number(notifications::currentToolChangedNewToolKey)));
}

void CanvasViewController::selectionIndexesChanged(const Notification& notification)
{
    if (!isOwnWindowController(notification.object) || !m_canvasView)
        return;
    // The indexes are read from the window controller, not from the notification.
    m_canvasView->setSelectionIndexes(m_windowController->selectionIndexes());
    m_canvasView->setNeedsDisplay();
}

// ---- Emoji

void CanvasViewController::createCenteredEmojiText(const Notification& notification)
{
    const auto it = notification.userInfo.find(notifications::createEmojiTextKey);
    const QString* emoji = it == notification.userInfo.end() ? nullptr : it->second.string();
    // An empty or missing emoji, another window's notification or an unbound canvas does nothing.
    if (!emoji || emoji->isEmpty() || !isOwnWindowController(notification.object) || !m_document)
        return;
    // The emoji is inserted centered in the canvas's frame and handed to the in-place editor.
    EmojiText::insertCentered(*emoji, *m_document, bounds(), *m_textEditor);
    if (!m_canvasView)
        return;
    m_canvasView->setNeedsDisplay();
    if (QWidget* window = m_canvasView->window()) {
        // The window comes to the front, since the request comes from the emoji picker rather than
        // this window.
        window->raise();
        window->activateWindow();
    }
}

// ---- Text editing

void CanvasViewController::startEditingText(Text& text)
{
    m_textEditor->start(text);
}

void CanvasViewController::stopEditingText()
{
    m_textEditor->stop();
}

Text* CanvasViewController::editingText() const
{
    return m_textEditor->text();
}

// ---- Crop

CropTarget* CanvasViewController::beginCrop(Point p)
{
    // A recording is never cropped, however the crop tool came to be chosen.
    if (!m_document || m_document->documentType() == DocumentType::Video)
        return nullptr;
    return m_cropSession->begin(p);
}

void CanvasViewController::focusCrop()
{
    m_cropSession->focus();
}

void CanvasViewController::stopCrop()
{
    m_cropSession->stop();
}

void CanvasViewController::doCrop()
{
    // Committing needs the document, so an unbound canvas ignores the request.
    if (m_document)
        m_cropSession->commit(*m_document);
}

CropTarget* CanvasViewController::crop() const
{
    return m_cropSession->crop();
}

// ---- Playback

void CanvasViewController::togglePlayback()
{
    // Without a player (no factory, or no recording) this does nothing.
    if (m_videoPlayer)
        m_videoPlayer->togglePlayback();
}

// ---- Snapshot

ViewGeometry::Snapshot CanvasViewController::snapshot()
{
    const IndexSet remembered =
        m_windowController ? m_windowController->selectionIndexes() : IndexSet();
    // The selection, the text field and the crop are cleared before the picture is taken, so none
    // of them shows in it.
    setSelectionIndexes({});
    stopEditingText();
    stopCrop();
    ViewGeometry::Snapshot picture;
    if (m_container)
        picture = ViewGeometry::snapshotVisibleRectIncludingSubviews(*m_container);
    // An emptied text left the marks meanwhile: no index may reach past them.
    IndexSet restored;
    // For example, with remembered indexes {1, 4} and an emptied text removed, leaving 4 marks,
    // only {1} is restored.
    const size_t count = m_document ? m_document->graphics().size() : 0;
    for (size_t i : remembered) {
        if (i < count)
            restored.add(i);
    }
    setSelectionIndexes(restored);
    return picture;
}

QRect CanvasViewController::snapshotRect() const
{
    if (!m_canvasView)
        return {};
    // The visible region is in the canvas view's own coordinates, and only its top-left corner is
    // mapped to screen coordinates.
    const QRect visible = m_canvasView->visibleRegion().boundingRect();
    return QRect(m_canvasView->mapToGlobal(visible.topLeft()), visible.size());
}

ScrollView* CanvasViewController::scrollView() const
{
    return m_scrollView.data();
}

CanvasView* CanvasViewController::canvasView() const
{
    return m_canvasView.data();
}

TextEditingView* CanvasViewController::textView() const
{
    return m_textEditor->field();
}

// ---- CanvasHost

WindowController* CanvasViewController::windowController() const
{
    return m_windowController.data();
}

Rect CanvasViewController::bounds() const
{
    return m_canvasView ? m_canvasView->frame() : Rect();
}

double CanvasViewController::backingScale() const
{
    // Without a view, the scale is 1.0, one pixel per point.
    return m_canvasView ? m_canvasView->devicePixelRatioF() : 1.0;
}

bool CanvasViewController::isFirstResponder() const
{
    return m_canvasView && m_canvasView->isFirstResponder();
}

void CanvasViewController::setCanvasCursor(const QCursor& cursor)
{
    if (m_canvasView)
        m_canvasView->setCanvasCursor(cursor);
}

void CanvasViewController::setNeedsDisplayInRect(const Rect& rect)
{
    if (m_canvasView)
        m_canvasView->setNeedsDisplayInRect(rect);
}

Point CanvasViewController::pixelAlignedMouseLocation() const
{
    return m_canvasView ? m_canvasView->pixelAlignedMouseLocation() : Point();
}

UndoManager* CanvasViewController::undoManager() const
{
    return m_document ? &m_document->undoManager() : nullptr;
}

} // namespace scrivlet
