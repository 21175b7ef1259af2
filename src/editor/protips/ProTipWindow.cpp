// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/protips/ProTipWindow.h"

#include "editor/EditorConstants.h"
#include "model/ModelConstants.h"
#include "platform/base/core/Log.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace scrivlet {

ProTipWindow::ProTipWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Lets the translucent fill of paintEvent show the desktop beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(proTips::menuTitle);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
}

ProTipWindow::~ProTipWindow()
{
    Log::debug(editorLogs::category, logs::dealloc(Log::describe("ProTipWindow", this)));
}

void ProTipWindow::centre(QWidget* content)
{
    // For a 1366x768 window and a 441x330 card: x = floor(683 - 220.5) = 462, y = floor(384 - 165)
    // = 219.
    const double x = std::floor(width() / 2.0 - content->width() / 2.0);
    const double y = std::floor(height() / 2.0 - content->height() / 2.0);
    content->move(int(x), int(y));
}

void ProTipWindow::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // Source replaces each pixel with the 84/255 black instead of blending onto it, so repeated
    // repaints never darken the shade.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), QColor(0, 0, 0, 84));
}

void ProTipWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProTipWindow::closeEvent(QCloseEvent* event)
{
    // Accepted every time: nothing can stop the close.
    event->accept();
    if (m_closeHandler) {
        // Once: a handler that closes the window again must not run twice.
        const std::function<void()> handler = std::move(m_closeHandler);
        // A moved-from std::function has an unspecified state, so it is cleared explicitly before
        // the handler runs.
        m_closeHandler = nullptr;
        handler();
    }
}

} // namespace scrivlet
