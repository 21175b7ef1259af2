// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/ContentView.h"

#include "editor/content/ScrollView.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace scrivlet {

ContentView::ContentView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent fills every exposed rectangle with the background colour, so Qt need not clear
    // the view first.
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
    // The children are placed before the floating panel, so the panel's raise puts it above them.
    if (m_layout)
        m_layout();
    placeFloatingPanel();
}

void ContentView::setFloatingPanel(QWidget* panel, QSizeF size)
{
    m_floatingPanel = panel;
    m_floatingPanelSize = size;
    placeFloatingPanel();
}

QWidget* ContentView::floatingPanel() const
{
    // A panel that was deleted or moved to another parent counts as none, and placeFloatingPanel
    // leaves it alone.
    if (m_floatingPanel && m_floatingPanel->parentWidget() == this)
        return m_floatingPanel.data();
    return nullptr;
}

QRect ContentView::floatingPanelFrame(QSize content, QSizeF panel)
{
    // For example, content of 400×300 and a panel of 120×50.5 give x = floor(200 − 60) = 140, yUp
    // = floor(153 − 25.25) = 127 and a height of 51, so the top is 300 − 127 − 51 = 122.
    const double x = std::floor(content.width() * 0.5 - panel.width() / 2.0);
    const double yUp = std::floor(content.height() * 0.51 - panel.height() / 2.0);
    const int width = int(std::ceil(panel.width()));
    const int height = int(std::ceil(panel.height()));
    return QRect(int(x), content.height() - int(yUp) - height, width, height);
}

void ContentView::placeFloatingPanel()
{
    QWidget* panel = floatingPanel();
    if (!panel)
        return;
    panel->setGeometry(floatingPanelFrame(size(), m_floatingPanelSize));
    // Raising the panel keeps it above any child added or restacked since it was last placed.
    panel->raise();
}

} // namespace scrivlet
