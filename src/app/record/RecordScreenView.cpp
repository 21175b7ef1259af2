// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/record/RecordScreenView.h"

#include "app/AppConstants.h"
#include "app/record/RecordScreenControlView.h"
#include "app/record/RecordScreenDelegate.h"
#include "app/record/RecordScreenGeometry.h"
#include "app/record/RecordScreenSelectionView.h"
#include "platform/base/concurrency/Clock.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>

namespace scrivlet {

// Subscribes to three notifications before entering Selecting: the shared state, another screen's
// mouse-down and the begin-recording request. The observer tokens are kept in members.
RecordScreenView::RecordScreenView(RecordScreenDelegate* delegate, QImage frozen, QWidget* parent)
    : QWidget(parent), m_delegate(delegate), m_frozen(std::move(frozen)),
      m_selectionView(new RecordScreenSelectionView(this)),
      m_controlView(new RecordScreenControlView(this))
{
    // An empty frame means there is no selection yet. hasRecordableSelection and paintEvent both
    // test the selection view's geometry for emptiness.
    m_selectionView->setGeometry(QRect());
    m_controlView->setGeometry(QRect());
    // Every click on the control goes to controlClicked, which starts or stops recording depending
    // on the state.
    connect(m_controlView, &RecordScreenControlView::clicked, this,
            &RecordScreenView::controlClicked);
    // Tracking lets mouseMoveEvent see moves without a button, where it reactivates the window.
    // setState turns tracking off outside Selecting.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Applies a state posted through post(), which carries it as an unsigned integer under
    // stateKey. A notification without that key is ignored.
    m_stateObserver = center.observe(
        record::stateChangedNotification, nullptr, [this](const Notification& notification) {
            const auto found = notification.userInfo.find(record::stateKey);
            if (found != notification.userInfo.end())
                setState(RecordScreenState(found->second.toInt()));
        });
    // When a drag starts on another screen, this screen drops its selection and control, so only
    // one screen holds a selection. The view's own mouse-down is skipped because this view posted
    // it.
    m_mouseDownObserver = center.observe(record::selectionMouseDownNotification, nullptr,
                                         [this](const Notification& notification) {
                                             if (notification.object == this)
                                                 return;
                                             m_selectionView->setGeometry(QRect());
                                             m_controlView->setGeometry(QRect());
                                         });
    // Only a selecting view with a recordable selection starts recording. Views on screens without
    // a selection ignore the request.
    m_beginObserver = center.observe(
        app::shouldBeginVideoRecordingNotification, nullptr, [this](const Notification&) {
            if (m_state == RecordScreenState::Selecting && hasRecordableSelection())
                beginRecording();
        });
    // Goes through setState rather than relying on the member's default, so the child views, mouse
    // tracking and window mask are set up too.
    setState(RecordScreenState::Selecting);
}

RecordScreenView::~RecordScreenView() = default;

// Pushes the state to both child views and reshapes the window. In Selecting the window covers the
// whole screen; in every other state it is cut to the control and the selection's edge.
void RecordScreenView::setState(RecordScreenState state)
{
    m_state = state;
    m_selectionView->setState(state);
    m_controlView->setState(state);
    // Hover moves only matter while selecting, when mouseMoveEvent uses them to activate the
    // window.
    setMouseTracking(state == RecordScreenState::Selecting);
    updateWindowShape();
    update();
}

bool RecordScreenView::hasRecordableSelection() const
{
    // The geometry test comes first: an empty selection view means no drag has happened yet, so
    // the selection frame is not consulted.
    return !m_selectionView->geometry().isEmpty() &&
           RecordScreenGeometry::rectIsRecordableSize(m_selectionView->selectionFrame());
}

void RecordScreenView::post(RecordScreenState state)
{
    // Posting does not call setState. The state reaches this view and the other screens' views
    // through the state observer.
    NotificationCenter::defaultCenter().post(record::stateChangedNotification, this,
                                             {{record::stateKey, unsigned(state)}});
}

void RecordScreenView::beginRecording()
{
    // Posts Starting at once and Recording 250 ms later, then asks the delegate to record. The
    // selection is copied now, so a change to the selection view during the delay does not move
    // the recorded area.
    post(RecordScreenState::Starting);
    const QRectF selection = m_selectionView->selectionFrame();
    // The QPointer lets the delayed call notice that the view was destroyed during the 250 ms and
    // return without touching it.
    QPointer<RecordScreenView> self(this);
    Clock::shared().callLater(std::chrono::milliseconds(250), this, [self, selection] {
        if (!self)
            return;
        // Recording is posted before the delegate is asked to start, and it is posted even when
        // there is no delegate.
        self->post(RecordScreenState::Recording);
        if (self->m_delegate)
            self->m_delegate->beginRecordingSelectedScreenAreaRect(selection,
                                                                   self->window()->screen());
    });
}

void RecordScreenView::stopRecording()
{
    // Done is posted before the delegate stops, so every screen leaves Recording even without a
    // delegate.
    post(RecordScreenState::Done);
    if (m_delegate)
        m_delegate->stopRecording();
}

void RecordScreenView::controlClicked()
{
    // A click acts only in two cases: Selecting with a recordable selection starts, and Recording
    // stops. In Starting or Done a click does nothing, so a second click during the delay cannot
    // start twice.
    if (m_state == RecordScreenState::Selecting && hasRecordableSelection())
        beginRecording();
    else if (m_state == RecordScreenState::Recording)
        stopRecording();
}

void RecordScreenView::updateWindowShape()
{
    // The mask is set on the top-level window, because it must cut away the whole window and not
    // just this view.
    QWidget* top = window();
    if (m_state == RecordScreenState::Selecting) {
        top->clearMask();
        return;
    }
    // Only the control and the selection's edge stay: the recorded area and the rest of the
    // screen are the screen itself, and clicks there reach what lies below.
    const QRect outer = m_selectionView->geometry();
    // The selection view's frame minus its selection frame gives the ring. For a view frame at
    // (90,90) sized 220×120 and a selection at (100,100) sized 200×100, this leaves a 10-pixel
    // border.
    QRegion shape = QRegion(outer).subtracted(QRegion(m_selectionView->selectionFrame()));
    shape += m_controlView->geometry();
    // setMask with an empty region removes the mask, as clearMask does, which would show the whole
    // window again. A 1×1 region keeps the window cut almost entirely away instead.
    top->setMask(shape.isEmpty() ? QRegion(0, 0, 1, 1) : shape);
}

void RecordScreenView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source composition writes alpha as well as colour, so the transparent fill clears the
    // translucent window instead of blending over it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_state != RecordScreenState::Selecting) {
        // Outside Selecting the view paints nothing visible; the mask leaves only the areas of the
        // child views.
        painter.fillRect(rect(), Qt::transparent);
        return;
    }
    // A null frozen picture means the window is already see-through, so the area is cleared and
    // the live screen shows beneath it.
    if (!m_frozen.isNull())
        painter.drawImage(rect(), m_frozen);
    else
        painter.fillRect(rect(), Qt::transparent);
    // Switched back so the dimming blends over the picture instead of replacing it.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The dimming leaves the selection clear.
    QPainterPath dim;
    // With odd-even filling, the selection rectangle lying inside the outer rectangle becomes a
    // hole, so only the area around it is darkened to 40 percent black.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(QRectF(rect()));
    // Before any drag there is no hole, and the whole screen is dimmed.
    if (!m_selectionView->geometry().isEmpty())
        dim.addRect(QRectF(m_selectionView->selectionFrame()));
    painter.fillPath(dim, QColor::fromRgbF(0, 0, 0, 0.4));
}

void RecordScreenView::mousePressEvent(QMouseEvent* event)
{
    if (m_state != RecordScreenState::Selecting || event->button() != Qt::LeftButton)
        return;
    // Only the origin is stored; the selection appears on the first move. Announcing the
    // mouse-down makes the other screens clear theirs.
    m_dragOrigin = event->position();
    NotificationCenter::defaultCenter().post(record::selectionMouseDownNotification, this);
}

void RecordScreenView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_state != RecordScreenState::Selecting)
        return;
    if (!(event->buttons() & Qt::LeftButton)) {
        // A move without the left button is hovering. The window is activated while the program is
        // inactive, so keys such as Escape reach this view.
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            window()->activateWindow();
        return;
    }
    // The geometry helper turns the origin, the current point and the view's size into the
    // selection view's frame and whether the control should follow it.
    const RecordScreenGeometry::Drag drag =
        RecordScreenGeometry::drag(m_dragOrigin, event->position(), QSizeF(size()));
    m_selectionView->setGeometry(drag.selectionViewFrame);
    // When the control does not follow, it is hidden with an empty frame.
    m_controlView->setGeometry(drag.controlFollows
                                   ? RecordScreenGeometry::controlViewFrameForSelectionFrame(
                                         drag.selectionViewFrame, QSizeF(size()))
                                   : QRect());
    update();
}

void RecordScreenView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_state != RecordScreenState::Selecting || event->button() != Qt::LeftButton)
        return;
    // On release the control is placed beside the selection, but only if the selection is big
    // enough to record.
    if (hasRecordableSelection())
        m_controlView->setGeometry(RecordScreenGeometry::controlViewFrameForSelectionFrame(
            m_selectionView->geometry(), QSizeF(size())));
}

void RecordScreenView::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels through the delegate in any state. Other keys, and Escape without a delegate,
    // go to the base class.
    if (event->key() == Qt::Key_Escape && m_delegate) {
        m_delegate->cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RecordScreenView::enterEvent(QEnterEvent* event)
{
    // Entering a screen's window while selecting raises and activates it, so with several screens
    // the one under the pointer takes keys and clicks.
    if (m_state == RecordScreenState::Selecting) {
        window()->raise();
        window()->activateWindow();
    }
    QWidget::enterEvent(event);
}

} // namespace scrivlet
