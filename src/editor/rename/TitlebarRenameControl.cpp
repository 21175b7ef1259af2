// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/rename/TitlebarRenameControl.h"

#include "editor/EditorConstants.h"
#include "editor/popover/Popover.h"
#include "editor/rename/RenameViewController.h"
#include "editor/window/WindowController.h"
#include "model/ModelConstants.h"
#include "platform/base/core/Log.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <algorithm>

namespace scrivlet {

namespace {

// The "Title Arrow": a small chevron pointing down, in the title's grey.
constexpr QSize arrowSize(9, 6);
// The room the control adds to the right of the title text for the arrow.
constexpr int arrowRoom = 10;
// The arrow's lower edge above the control's lower edge.
constexpr int arrowLift = 6;

QPixmap titleArrow(qreal devicePixelRatio, const QColor& color)
{
    QPixmap pixmap(arrowSize * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath chevron;
    chevron.moveTo(1, 1.5);
    chevron.lineTo(arrowSize.width() / 2.0, arrowSize.height() - 1.5);
    chevron.lineTo(arrowSize.width() - 1, 1.5);
    painter.drawPath(chevron);
    return pixmap;
}

bool isLeftButton(const QEvent* event)
{
    return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}

} // namespace

TitlebarRenameControl::TitlebarRenameControl(QLabel* titleLabel, WindowController* controller)
    : QWidget(titleLabel ? titleLabel->parentWidget() : nullptr), m_titleTextField(titleLabel),
      m_windowController(controller)
{
    setFocusPolicy(Qt::NoFocus);
    auto* arrow = new QLabel(this);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow->setFixedSize(arrowSize);
    const QColor grey = titleLabel ? titleLabel->palette().color(QPalette::WindowText) : Qt::black;
    arrow->setPixmap(titleArrow(devicePixelRatioF(), grey));
    m_arrowView = arrow;
    m_arrowLayer = std::make_unique<OpacityLayer>(arrow);
    m_arrowLayer->setOpacity(targetOpacity);

    if (!titleLabel) {
        setGeometry(0, 0, arrowRoom, 0);
        return;
    }
    titleLabel->installEventFilter(this);
    // The label keeps its size when its text changes; the window's title changes with it.
    if (QWidget* window = titleLabel->window())
        connect(window, &QWidget::windowTitleChanged, this, &TitlebarRenameControl::followTitle);
    followTitle();
}

TitlebarRenameControl::~TitlebarRenameControl()
{
    Log::debug(editorLogs::category, logs::dealloc(Log::describe("TitlebarRenameControl", this)));
    if (m_titleTextField)
        m_titleTextField->removeEventFilter(this);
    delete m_popover.data();
}

Document* TitlebarRenameControl::document() const
{
    return m_windowController ? m_windowController->document() : nullptr;
}

bool TitlebarRenameControl::isPopoverShown() const
{
    return m_popover && m_popover->isShown();
}

void TitlebarRenameControl::followTitle()
{
    QLabel* title = m_titleTextField;
    if (!title || !parentWidget())
        return;
    // The label spans the row and centres its text: the text's own frame is worked out.
    const QRect contents = title->contentsRect();
    const int textWidth =
        std::min(contents.width(), title->fontMetrics().horizontalAdvance(title->text()));
    const int x = contents.x() + (contents.width() - textWidth) / 2;
    const QPoint origin = title->mapTo(parentWidget(), QPoint(x, 0));
    setGeometry(QRect(origin, QSize(textWidth + arrowRoom, title->height())));
    m_arrowView->move(width() - m_arrowView->width(), height() - arrowLift - m_arrowView->height());
    raise();
}

bool TitlebarRenameControl::eventFilter(QObject* watched, QEvent* event)
{
    // Installed on the title label alone, so `watched` is the label. (Its guarded pointer is not
    // read here: a label being destroyed still sends events, and the pointer would then take
    // what is left of it, a QWidget, for a QLabel.)
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::FontChange:
        followTitle();
        break;
    // The rest of the title row moves the window as a title bar would.
    case QEvent::MouseButtonPress:
        if (isLeftButton(event))
            m_rowPressedAt = static_cast<QMouseEvent*>(event)->globalPosition();
        break;
    case QEvent::MouseMove:
        if (m_rowPressedAt &&
            dragWindow(*m_rowPressedAt, static_cast<QMouseEvent*>(event)->globalPosition()))
            m_rowPressedAt.reset();
        break;
    case QEvent::MouseButtonRelease:
        m_rowPressedAt.reset();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TitlebarRenameControl::dragWindow(QPointF pressedAt, QPointF now)
{
    if ((now - pressedAt).manhattanLength() < QApplication::startDragDistance())
        return false;
    if (QWindow* handle = window()->windowHandle())
        handle->startSystemMove();
    return true;
}

void TitlebarRenameControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_sendAction = true;
    m_pressedAt = event->globalPosition();
}

void TitlebarRenameControl::mouseMoveEvent(QMouseEvent* event)
{
    // A drag moves the window and is no click.
    if (m_sendAction && (event->buttons() & Qt::LeftButton) &&
        dragWindow(m_pressedAt, event->globalPosition()))
        m_sendAction = false;
}

void TitlebarRenameControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool click = m_sendAction;
    m_sendAction = false;
    if (click)
        showPopover();
}

void TitlebarRenameControl::enterEvent(QEnterEvent* /*event*/)
{
    m_mouseIsOverView = true;
    scheduleArrow(true);
}

void TitlebarRenameControl::leaveEvent(QEvent* /*event*/)
{
    m_mouseIsOverView = false;
    m_fadeTimer.cancel();
    // The open popover keeps the arrow bright until it closes.
    if (isPopoverShown())
        return;
    scheduleArrow(false);
}

void TitlebarRenameControl::popoverWillClose()
{
    if (m_mouseIsOverView)
        return;
    scheduleArrow(false);
}

void TitlebarRenameControl::scheduleArrow(bool bright)
{
    // Replacing the handle cancels the change pending before.
    m_fadeTimer = Clock::shared().schedule(fadeDelay, this, [this, bright] { showArrow(bright); });
}

void TitlebarRenameControl::showArrow(bool bright)
{
    const double target = bright ? 1.0 : targetOpacity;
    m_arrowLayer->addOpacityAnimation(m_arrowLayer->presentationOpacity(), target, fadeDuration,
                                      {});
    m_arrowLayer->setOpacity(target);
}

void TitlebarRenameControl::showPopover()
{
    // The popover hangs from the title; without one there is nowhere to show it.
    if (!m_titleTextField || !parentWidget())
        return;
    if (isPopoverShown()) {
        m_popover->close();
        return;
    }
    if (!m_popover) {
        m_popover = new Popover(this);
        // Light whatever the desktop's theme, as the window is.
        m_popover->setPalette(window()->palette());
        m_renameViewController = new RenameViewController();
        m_popover->setContentWidget(m_renameViewController);
        connect(m_renameViewController, &RenameViewController::closeRequested, m_popover,
                &QWidget::close);
        connect(m_popover, &Popover::closed, this, &TitlebarRenameControl::popoverWillClose);
    }
    m_renameViewController->setDocument(document());
    m_renameViewController->viewWillAppear();
    m_popover->showRelativeTo(this);
    focusField();
}

void TitlebarRenameControl::focusField()
{
    QLineEdit* field = m_renameViewController->filenameTextField();
    field->setFocus();
    field->selectAll();
}

void TitlebarRenameControl::closePopover()
{
    if (isPopoverShown())
        m_popover->close();
}

} // namespace scrivlet
