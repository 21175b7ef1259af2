// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QWidget;

namespace scrivlet {

// Which editor window is the "main" one, the window whose toolbar is drawn in full colour and
// whose controls are fully opaque.
//
// Linux desktops know only an active window, while a popover or a panel of an editor window may
// take the keyboard without the editor losing its standing. So a window counts as main when it is
// active or when the active window is one of its own (a window whose parent chain leads to it,
// such as its colour popover or emoji picker).
//
// Main thread only.
class MainWindowStatus : public QObject {
    Q_OBJECT
public:
    // The application's one instance; made on first use.
    static MainWindowStatus& shared();

    // Whether the window of `widget` is the main window now.
    static bool isMain(const QWidget* widget);

signals:
    // Some window became or stopped being active; controls ask isMain() again.
    void changed();

private:
    MainWindowStatus();
};

} // namespace scrivlet
