// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/share/UILock.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace scrivlet {

namespace {

// Covers its parent, dims it and swallows input: clicks land here, and with the focus here a
// window's shortcuts are claimed (ShortcutOverride accepted) and then dropped, so no key reaches
// the canvas or fires a command while the window is locked.
class DimmingView final : public QWidget {
public:
    explicit DimmingView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("uiLockDimmingView"));
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            event->accept();
            return true;
        default:
            return QWidget::event(event);
        }
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.3F));
    }
};

} // namespace

UILock::~UILock()
{
    if (m_count > 0)
        release();
}

void UILock::lock(QWidget* content, QWidget* toolbar)
{
    if (++m_count != 1)
        return;
    m_focus = QApplication::focusWidget();
    if (content) {
        auto* dimming = new DimmingView(content);
        dimming->show();
        dimming->raise();
        dimming->setFocus(Qt::OtherFocusReason);
        m_dimming = dimming;
    }
    m_toolbar = toolbar;
    if (toolbar)
        toolbar->setEnabled(false);
}

bool UILock::unlock(const std::function<void()>& beforeRelease)
{
    if (m_count == 0)
        return false;
    if (--m_count != 0)
        return false;
    if (beforeRelease)
        beforeRelease();
    // A lock taken again by `beforeRelease` keeps the dimming.
    if (m_count == 0)
        release();
    return true;
}

void UILock::release()
{
    m_count = 0;
    delete m_dimming.data();
    if (m_toolbar)
        m_toolbar->setEnabled(true);
    m_toolbar = nullptr;
    if (m_focus)
        m_focus->setFocus(Qt::OtherFocusReason);
    m_focus = nullptr;
}

} // namespace scrivlet
