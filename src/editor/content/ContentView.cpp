// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/ContentView.h"

#include "editor/content/ScrollView.h"

#include <QPaintEvent>
#include <QPainter>

namespace scrivlet {

ContentView::ContentView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ContentView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), ScrollView::backgroundColor());
}

void ContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_layout)
        m_layout();
}

} // namespace scrivlet
