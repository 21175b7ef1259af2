// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/popover/Popover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace scrivlet {

namespace {

constexpr int margin = 8;
// Room between the anchor's bottom edge and the popover.
constexpr int gap = 4;

bool isInside(const QWidget* widget, const QWidget* ancestor)
{
    return widget != nullptr && ancestor != nullptr &&
           (widget == ancestor || ancestor->isAncestorOf(widget));
}

} // namespace

Popover::Popover(QWidget* owner)
    : QWidget(owner ? owner->window() : nullptr, Qt::Tool | Qt::FramelessWindowHint),
      m_ownerWindow(owner ? owner->window() : nullptr)
{
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    qApp->installEventFilter(this);
}

Popover::~Popover()
{
    qApp->removeEventFilter(this);
}

void Popover::setContentWidget(QWidget* content)
{
    if (m_content)
        delete m_content.data();
    m_content = content;
    if (content)
        layout()->addWidget(content);
    adjustSize();
}

void Popover::showRelativeTo(QWidget* anchor)
{
    m_anchor = anchor;
    adjustSize();
    QPoint topLeft;
    if (anchor) {
        const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
        topLeft = QPoint(below.x() - width() / 2, below.y() + gap);
        if (const QScreen* screen = anchor->screen()) {
            const QRect area = screen->availableGeometry();
            topLeft.setX(std::clamp(topLeft.x(), area.left(),
                                    std::max(area.left(), area.right() - width())));
            topLeft.setY(std::clamp(topLeft.y(), area.top(),
                                    std::max(area.top(), area.bottom() - height())));
        }
    }
    move(topLeft);
    show();
    raise();
    activateWindow();
    if (m_content)
        m_content->setFocus();
}

bool Popover::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !isVisible() || !m_ownerWindow)
        return QWidget::eventFilter(watched, event);
    const bool inOwner =
        watched == m_ownerWindow->windowHandle() ||
        (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_ownerWindow);
    if (!inOwner)
        return QWidget::eventFilter(watched, event);
    // The widget under the pointer decides, not the one the event is at now: a press a widget
    // ignores travels on to its parents, and the anchor's parent is no reason to close.
    const QPoint at =
        m_ownerWindow->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    QWidget* pressed = m_ownerWindow->childAt(at);
    // A press in the editor window closes the popover, except on the control it hangs from,
    // which toggles it itself.
    if (!isInside(pressed, m_anchor))
        close();
    return QWidget::eventFilter(watched, event);
}

void Popover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::hideEvent(QHideEvent* event)
{
    // Read before anyone reacts to the closing: Qt learns that the window has gone only later.
    const bool hadKeyboard = QApplication::activeWindow() == this;
    QWidget::hideEvent(event);
    emit closed();
    // The keyboard goes back to the editor window, if the popover had it. Closed by a choice in
    // another window (the colour panel), the popover leaves that window in front.
    if (hadKeyboard && m_ownerWindow && m_ownerWindow->isVisible())
        m_ownerWindow->activateWindow();
}

void Popover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(QColor(0, 0, 0, 70));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace scrivlet
