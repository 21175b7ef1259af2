// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/drag/DragViewDelegate.h"
#include "platform/base/geometry/Rect.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace scrivlet {

class CanvasVideoPlayer;
class CanvasViewController;
class ContentView;
class Document;
class DragViewController;
class WindowController;

// The editor window's content: the canvas, with the playback bar of a recording along the bottom
// edge. It tells the window controller how large the content would like to be.
//
// Frames are computed, not laid out: the canvas fills the content above a bar of
// videoBarHeight points for a recording (none for a picture), the bar spans the width at the
// bottom.
//
// It also runs drag-out mode: the canvas leaves the content for a DragViewController while the
// mode is on, and comes back when the mode's closing transition has ended.
class ContentViewController : public QObject, public DragViewDelegate {
    Q_OBJECT
public:
    static constexpr double videoBarHeight = 62;

    // Makes the playback bar for a recording's player, as a child of `parent`. The bar comes with
    // the playback controls; until the factory is set a recording shows no bar (its strip stays
    // empty).
    using VideoControlsFactory =
        std::function<QWidget*(CanvasVideoPlayer* player, QWidget* parent)>;
    static void setVideoControlsFactory(VideoControlsFactory factory);

    explicit ContentViewController(QObject* parent = nullptr);
    ~ContentViewController() override;

    // The controller's view. It owns it until someone gives it a parent.
    ContentView* view() const;
    CanvasViewController* canvasViewController() const { return m_canvasViewController.get(); }

    WindowController* windowController() const;
    // Also the canvas's window controller.
    void setWindowController(WindowController* controller);

    Document* document() const { return m_document; }
    // Shows `document` on the canvas (nullptr unbinds it); a recording gets its playback bar.
    // The caller keeps the document alive while it is set.
    void setDocument(Document* document);

    // The canvas's frame in the content view, y-up.
    Rect canvasViewFrame() const;
    static Rect canvasViewFrame(Size contentSize, bool isVideo);
    // The size the content would like: the picture, and the playback bar under it.
    Size desiredContentSize() const;

    QWidget* videoControlsView() const { return m_videoControlsView.data(); }

    // ---- Drag-out mode
    // Enters the mode with the exported `data` and file; `sender` is null when the Alt key asked.
    // Does nothing while a mode is on (also while it closes). The Alt key does not start it while
    // a text is being edited, but still marks the drag tip as learnt; a command starts it anyway
    // and offers the tip.
    void startDragMode(QObject* sender, const QByteArray& data, const QString& filePath);
    // Starts the closing transition; the mode ends when it has run.
    void endDragMode(QObject* sender);
    // The canvas comes back, the overlay goes on top of it again and the mode's controller goes.
    void dragModeDidEnd() override;
    DragViewController* dragViewController() const { return m_dragViewController.get(); }

private:
    bool isVideoDocument() const;
    void createVideoControls();
    void layoutViews();

    QPointer<ContentView> m_view;
    std::unique_ptr<CanvasViewController> m_canvasViewController;
    QPointer<WindowController> m_windowController;
    Document* m_document = nullptr;
    QPointer<QWidget> m_videoControlsView;
    std::unique_ptr<DragViewController> m_dragViewController;
};

} // namespace scrivlet
