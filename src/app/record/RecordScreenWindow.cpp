// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/record/RecordScreenWindow.h"

#include "app/record/RecordScreenView.h"
#include "platform/base/core/Log.h"

#include <QScreen>
#include <QVBoxLayout>

namespace scrivlet {

// Frameless, always on top, outside the window manager's control on X11, and a tool window, so it
// covers the screen without decorations.
RecordScreenWindow::RecordScreenWindow(QScreen* screen, RecordScreenDelegate* delegate,
                                       QImage frozen)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::Tool),
      m_view(new RecordScreenView(delegate, std::move(frozen), this))
{
    // Translucency lets the parts the view paints transparent show what lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing only hides the window; whoever holds it deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setScreen(screen);
    setGeometry(screen->geometry());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Key presses sent to the window go to the view, whose keyPressEvent handles Escape.
    setFocusProxy(m_view);
}

RecordScreenWindow::~RecordScreenWindow()
{
    Log::debug(QStringLiteral("app.record"), QStringLiteral("dealloc RecordScreenWindow"));
}

} // namespace scrivlet
