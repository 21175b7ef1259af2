// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/drag/DragView.h"

#include "analytics/MixpanelEventt.h"
#include "editor/EditorConstants.h"
#include "editor/drag/DragMimeData.h"
#include "editor/share/UsageSummary.h"
#include "model/ModelConstants.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "platform/base/core/Log.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/services/input/AltKey.h"

#include <QDrag>
#include <QMouseEvent>
#include <QPainter>

namespace scrivlet {

DragView::DragView(QWidget* parent) : QWidget(parent)
{
    // Keys stay with the window: the view never takes the focus.
    setFocusPolicy(Qt::NoFocus);
}

DragView::~DragView()
{
    Log::debug(editorLogs::category, logs::dealloc(Log::describe("DragView", this)));
}

void DragView::setImage(const QPixmap& image)
{
    m_image = image;
    update();
}

QMimeData* DragView::makeMimeData() const
{
    // With no document or no export settings the MIME type stays empty, and DragMimeData then
    // offers the file URL alone.
    const Export* exportSettings = m_document ? m_document->exportSettings() : nullptr;
    const QString mimeType =
        exportSettings ? Export::mimeTypeForType(exportSettings->fileType()) : QString();
    // The caller owns the returned object; mousePressEvent hands it straight to
    // QDrag::setMimeData, which takes it over.
    return new DragMimeData(m_filePath, mimeType, m_data);
}

void DragView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawing into rect() stretches the picture to the view's whole size, whatever its aspect
    // ratio.
    painter.drawPixmap(rect(), m_image);
}

void DragView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts a drag; other presses go on to QWidget.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(makeMimeData());
    if (!m_image.isNull()) {
        // The picture is scaled to the view's size in device pixels and then tagged with the
        // ratio, so it shows at the view's size and stays sharp. Example: a 200×150 view at ratio
        // 2 gives a 400×300 pixmap that is drawn as 200×150.
        const double ratio = devicePixelRatioF();
        QPixmap picture =
            m_image.scaled(size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
        drag->setPixmap(picture);
        // The hot spot is the press position in view coordinates, so the picture stays grabbed
        // where the press landed.
        drag->setHotSpot(event->position().toPoint());
    }
    // The drag runs its own event loop; the mode may end and take this view with it meanwhile.
    QPointer<DragView> self(this);
    // exec blocks until the drop and returns IgnoreAction when no target took the data.
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    if (self)
        draggingSessionEnded(action);
}

void DragView::draggingSessionEnded(Qt::DropAction action)
{
    // A drop that no target took, or a view with no document, skips the autosave and the event.
    if (action != Qt::IgnoreAction && m_document) {
        m_document->autosave();
        MixpanelEventt event = MixpanelEventt::initForDocument(
            UsageSummary::fromDocumentUsage(m_document->usageSummary()));
        event.setOutputType(MixpanelEventt::OutputType::Drag);
        event.commitEvent();
    }
    // The state is read before it is sent, so the action matches the key as it is now and not as
    // it was when the drag began.
    AltKey::resync();
    ResponderChain::shared().sendAction(AltKey::isHeld() ? QStringLiteral("altKeyDown")
                                                         : QStringLiteral("altKeyUp"),
                                        this, window());
}

} // namespace scrivlet
