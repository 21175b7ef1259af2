// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/drag/DragViewController.h"

#include "editor/EditorConstants.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/content/ContentViewController.h"
#include "editor/content/SnapshotAnimationView.h"
#include "editor/content/ViewGeometry.h"
#include "editor/drag/DragView.h"
#include "editor/drag/DragViewDelegate.h"
#include "editor/overlay/OverlayViewController.h"
#include "editor/window/WindowController.h"
#include "model/ModelConstants.h"
#include "model/marks/CHelpers.h"
#include "platform/base/core/Log.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>

#include <cmath>

namespace scrivlet {

namespace {

// A y-up frame inside a parent of `parentHeight` as a widget geometry: the origin as computed
// (already whole points), the size rounded, since 0.7 of an odd size is fractional.
QRect widgetFrame(const Rect& frame, double parentHeight)
{
    const QRectF r = ViewGeometry::toQt(frame, parentHeight);
    return {int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
            int(std::lround(r.height()))};
}

OverlayViewController* overlayOf(const ContentViewController* content)
{
    WindowController* controller = content ? content->windowController() : nullptr;
    return controller ? controller->overlayViewController() : nullptr;
}

} // namespace

DragViewController::DragViewController() : m_view(new QWidget()) {}

DragViewController::~DragViewController()
{
    Log::debug(editorLogs::category, logs::dealloc(Log::describe("DragViewController", this)));
    // The animations end with the layer, silently: no delegate is told.
    m_animationLayer.reset();
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    delete m_view.data();
}

void DragViewController::addViewToView(QWidget* parent, const Rect& frame)
{
    m_view->setParent(parent);
    m_view->setGeometry(widgetFrame(frame, parent ? parent->height() : frame.height()));
    m_view->show();

    ViewGeometry::Snapshot snapshot;
    if (m_content && m_content->canvasViewController())
        snapshot = m_content->canvasViewController()->snapshot();
    const Rect bounds(0, 0, m_view->width(), m_view->height());

    m_dragView = new DragView(m_view);
    m_dragView->setDocument(m_document);
    m_dragView->setData(m_data);
    m_dragView->setFilePath(m_filePath);
    m_dragView->setImage(snapshot.pixmap);
    const Size small{snapshot.pointSize.width * kDragScale, snapshot.pointSize.height * kDragScale};
    m_dragView->setGeometry(widgetFrame(centeredRectInSize(small, bounds), bounds.height()));
    auto* shadow = new QGraphicsDropShadowEffect(m_dragView);
    shadow->setColor(QColor(0, 0, 0, int(std::lround(0.3 * 255))));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 0);
    m_dragView->setGraphicsEffect(shadow);
    m_dragView->show();

    // Added after the drag view, so it lies on top; it takes no mouse, so presses reach the drag
    // view beneath.
    m_animationView = new SnapshotAnimationView(m_view);
    m_animationView->setImage(snapshot.pixmap);
    m_animationView->setIgnoreViewBackingLayerSynchronization(true);
    m_animationView->setGeometry(
        widgetFrame(centeredRectInSize(snapshot.pointSize, bounds), bounds.height()));
    m_animationLayer = std::make_unique<ScaleLayer>(m_animationView);
    m_animationView->show();

    if (m_wasInitializedWithAltKey && parent && parent->window()) {
        m_watchedWindow = parent->window();
        m_watchedWindow->installEventFilter(this);
    }
}

double DragViewController::onScreenScale() const
{
    // The snapshot's height on screen over its frame's height; a snapshot of no height has no
    // scale to speak of and counts as full size.
    if (!m_animationView || !m_animationLayer || m_animationView->height() <= 0)
        return 1.0;
    return m_animationLayer->presentationScale();
}

void DragViewController::startTransition()
{
    if (!m_animationLayer)
        return;
    const double from = onScreenScale();
    m_animationLayer->setScale(kDragScale);
    m_animationLayer->addScaleAnimation(from, kDragScale, kTransitionDuration,
                                        BasicAnimation::Timing::EaseOut,
                                        [this](bool finished) { animationDidStop(finished); });
    if (OverlayViewController* overlay = overlayOf(m_content)) {
        overlay->showOverlay(overlayMessages::drag, QString(), QString(), overlayIcon::drag,
                             m_view ? m_view->window() : nullptr, 0, false);
    }
}

void DragViewController::endTransition()
{
    if (OverlayViewController* overlay = overlayOf(m_content))
        overlay->hideOverlay();
    if (!m_animationLayer)
        return;
    const double from = onScreenScale();
    m_animationLayer->setScale(1.0);
    m_animationLayer->addScaleAnimation(from, 1.0, kTransitionDuration,
                                        BasicAnimation::Timing::EaseOut,
                                        [this](bool finished) { animationDidStop(finished); });
}

void DragViewController::animationDidStop(bool finished)
{
    // Only a growing animation that ran to its end leaves the snapshot at full size; the end of
    // the shrinking one, and any animation cut short by the next, leave the mode on.
    if (!finished || !m_animationLayer || m_animationLayer->scale() != 1.0)
        return;
    if (m_delegate)
        m_delegate->dragModeDidEnd();
}

bool DragViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowDeactivate &&
        m_wasInitializedWithAltKey) {
        // The Alt release will go to whichever window is active now.
        cancel();
    }
    return false;
}

} // namespace scrivlet
