// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/canvas/CanvasCrop.h"
#include "editor/canvas/CanvasVideoPlayer.h"
#include "editor/canvas/GraphicsObserver.h"
#include "editor/content/ViewGeometry.h"
#include "editor/interaction/CanvasHost.h"
#include "platform/base/core/IndexSet.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/framework/responder/ResponderChain.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QKeyEvent;

namespace scrivlet {

class CanvasCropSession;
class CanvasInteraction;
class CanvasView;
class Image;
class InPlaceTextEditor;
class ScrollView;
class Text;
class TextEditingView;

// The canvas of one editor window: it builds the canvas's views, binds them to one document and
// keeps them painted as the marks change, and runs what the gestures ask of the canvas (in-place
// text editing, the crop and its commit, playback), the emoji insertion and the snapshot for
// drag-out. The gestures themselves are CanvasInteraction, which works through this controller
// as its CanvasHost.
//
// Views, back to front: the scroll view (the controller's view) holds the container, which is
// always the picture's size at the origin and holds the canvas view covering it. The canvas view
// paints the picture itself, under the marks, so there is no separate picture view to stack.
//
// Repainting follows the model: a mark that changes its drawing bounds repaints its old and its
// new rectangle, one that changes its drawing contents its present rectangle, and every removal
// of marks, whoever makes it (delete, crop, undo of a creation, a z-order move), empties the
// selection and ends the editing of a removed text.
//
// Notifications of the current tool, the selection and the emoji picker are taken only from the
// controller's own window controller: every window has one canvas.
//
// Main thread only.
class CanvasViewController : public QObject, public CanvasHost {
    Q_OBJECT
public:
    explicit CanvasViewController(QObject* parent = nullptr);
    ~CanvasViewController() override;

    // The crop tool and the player come with later parts; until their factories are set the
    // canvas offers no crop and shows a recording's still picture.
    static void setCropFactory(CropFactory factory);
    static void setVideoPlayerFactory(VideoPlayerFactory factory);

    // ---- Views
    // The controller's own view. The controller owns it until someone gives it a parent.
    ScrollView* scrollView() const;
    QWidget* containerDocumentView() const { return m_container.data(); }
    CanvasView* canvasView() const;
    CanvasInteraction& interaction() { return *m_interaction; }

    void setWindowController(WindowController* controller);

    // Binds the canvas to `document` (once), or with nullptr unbinds it. The caller keeps the
    // document alive while it is bound.
    void setDocument(Document* document);

    // The field of the text being edited, or null.
    TextEditingView* textView() const;
    CanvasVideoPlayer* videoPlayer() const { return m_videoPlayer.get(); }

    // The visible canvas as a picture without selection, handles, text field or crop (ending the
    // editing and the crop), for drag-out. The selection is the same afterwards, less any index
    // that no longer names a mark (an emptied text is removed when its editing ends).
    ViewGeometry::Snapshot snapshot();
    // The visible canvas in screen coordinates.
    QRect snapshotRect() const;

    // ---- CanvasHost
    Rect bounds() const override;
    double backingScale() const override;
    bool isFirstResponder() const override;
    void setCanvasCursor(const QCursor& cursor) override;
    void setNeedsDisplayInRect(const Rect& rect) override;
    Point pixelAlignedMouseLocation() const override;
    Document* document() const override { return m_document; }
    WindowController* windowController() const override;
    UndoManager* undoManager() const override;
    Text* editingText() const override;
    void startEditingText(Text& text) override;
    void stopEditingText() override;
    CropTarget* crop() const override;
    CropTarget* beginCrop(Point p) override;
    void focusCrop() override;
    void doCrop() override;
    void stopCrop() override;
    void togglePlayback() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bind(Document& document);
    void unbind();
    void setContainerSize(Size pointSize);
    void observeImage(Image* image);
    void imageDidChange();
    void graphicsInserted(const GraphicList& inserted);
    void graphicsRemoved(const GraphicList& removed);
    void currentToolChanged(const Notification& notification);
    void selectionIndexesChanged(const Notification& notification);
    void createCenteredEmojiText(const Notification& notification);
    bool handleKey(QKeyEvent* event);
    void setSelectionIndexes(const IndexSet& indexes);
    bool isOwnWindowController(const void* object) const;

    Document* m_document = nullptr;
    QPointer<WindowController> m_windowController;
    QPointer<ScrollView> m_scrollView;
    QPointer<QWidget> m_container;
    QPointer<CanvasView> m_canvasView;
    std::unique_ptr<CanvasInteraction> m_interaction;
    ResponderChain::Attachment m_commandsAttachment;

    GraphicsObserver m_graphicsObserver;
    std::vector<Observation> m_imageObservations;
    std::vector<NotificationCenter::Token> m_notificationTokens;

    std::unique_ptr<InPlaceTextEditor> m_textEditor;
    std::unique_ptr<CanvasCropSession> m_cropSession;
    std::unique_ptr<CanvasVideoPlayer> m_videoPlayer;
};

} // namespace scrivlet
