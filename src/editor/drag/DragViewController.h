// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/content/ScaleLayer.h"
#include "editor/content/SnapshotAnimationView.h"
#include "editor/drag/DragView.h"
#include "platform/base/geometry/Rect.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace scrivlet {

class ContentViewController;
class Document;
class DragViewDelegate;

// Drag-out mode of an editor window: in place of the canvas, the finished picture shrunk to 70
// percent (a DragView) that the user drags into another program.
//
// A full-size snapshot of the canvas (a SnapshotAnimationView, taking no mouse) lies over the
// drag view and is scaled to 0.7 on the way in and back to 1 on the way out, both easing out over
// 0.15 s. Each transition starts from the scale on screen now, so leaving while the picture still
// shrinks grows it back from where it is. The mode ends (the delegate's dragModeDidEnd) only when
// the growing animation has run to its end at full size; an interrupted animation ends nothing.
//
// A mode started by the Alt key also ends when its window stops being the active one, since the
// key's release then goes elsewhere.
//
// Made by the content view controller, which keeps it until dragModeDidEnd. Main thread only.
class DragViewController final : public QObject {
    Q_OBJECT
public:
    static constexpr double kDragScale = 0.7;
    static constexpr Clock::Duration kTransitionDuration{150};

    DragViewController();
    ~DragViewController() override;

    // The plain view that holds the drag view and the snapshot.
    QWidget* view() const { return m_view.data(); }
    DragView* dragView() const { return m_dragView.data(); }
    SnapshotAnimationView* animationView() const { return m_animationView.data(); }
    const ScaleLayer* animationLayer() const { return m_animationLayer.get(); }

    void setDocument(Document* document) { m_document = document; }
    void setDelegate(DragViewDelegate* delegate) { m_delegate = delegate; }
    void setData(const QByteArray& data) { m_data = data; }
    void setFilePath(const QString& filePath) { m_filePath = filePath; }
    bool wasInitializedWithAltKey() const { return m_wasInitializedWithAltKey; }
    void setWasInitializedWithAltKey(bool on) { m_wasInitializedWithAltKey = on; }
    // Where the canvas snapshot and the overlay come from.
    void setContentViewController(ContentViewController* content) { m_content = content; }

    // Puts the mode's view into `parent` at `frame` (y-up) and builds the drag view and the
    // snapshot over it from the canvas as it is now.
    void addViewToView(QWidget* parent, const Rect& frame);
    // The shrinking transition, with the "Drag" message.
    void startTransition();
    // The growing transition; the message goes.
    void endTransition();
    void cancel() { endTransition(); }

    // The snapshot's scale on screen: 1 for a snapshot with no height.
    double onScreenScale() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void animationDidStop(bool finished);

    QPointer<QWidget> m_view;
    QPointer<DragView> m_dragView;
    QPointer<SnapshotAnimationView> m_animationView;
    std::unique_ptr<ScaleLayer> m_animationLayer;
    QPointer<QWidget> m_watchedWindow;
    QPointer<ContentViewController> m_content;
    Document* m_document = nullptr;
    DragViewDelegate* m_delegate = nullptr;
    QByteArray m_data;
    QString m_filePath;
    bool m_wasInitializedWithAltKey = false;
};

} // namespace scrivlet
