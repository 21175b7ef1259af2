// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/window/MainWindowStatus.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace scrivlet {

MainWindowStatus::MainWindowStatus()
{
    // Every change of focus window, including to none, is passed on as changed.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &MainWindowStatus::changed);
}

MainWindowStatus& MainWindowStatus::shared()
{
    // Parented to the application so it goes with it, never after it.
    static MainWindowStatus* instance = [] {
        auto* status = new MainWindowStatus();
        // Parented to the application object, so it is deleted with it. The static is set once.
        status->setParent(qApp);
        return status;
    }();
    return *instance;
}

bool MainWindowStatus::isMain(const QWidget* widget)
{
    if (widget == nullptr)
        return false;
    // Top-level windows are compared, so any widget inside a window answers for that window.
    const QWidget* window = widget->window();
    // The loop walks up from the active window, each step taking the top-level window of the
    // current window's parent. For example, a popover parented to a toolbar button leads to the
    // editor window that holds the button. The loop stops at a window with no parent.
    for (const QWidget* w = QApplication::activeWindow(); w != nullptr;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (w == window)
            return true;
    }
    return false;
}

} // namespace scrivlet
