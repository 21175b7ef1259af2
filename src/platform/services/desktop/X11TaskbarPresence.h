// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/desktop/TaskbarPresence.h"

#include <QObject>

struct xcb_connection_t;
class QWindow;

namespace scrivlet {

// Taskbar presence under X11: the window manager's "skip taskbar" state
// (_NET_WM_STATE_SKIP_TASKBAR) on each of our top-level windows. A window that is not mapped yet
// gets the state in its property, which the window manager reads when it maps it; a mapped one
// is changed through a request to the window manager.
class X11TaskbarPresence final : public QObject, public TaskbarPresence {
public:
    // nullptr when the program does not run on X11.
    static std::unique_ptr<X11TaskbarPresence> create();

    explicit X11TaskbarPresence(xcb_connection_t* connection);
    ~X11TaskbarPresence() override;

    bool isShown() const override { return m_shown; }
    void setShown(bool shown) override;
    void activate() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QWindow* window, bool mapped);
    quint32 atom(const char* name);

    xcb_connection_t* m_connection;
    quint32 m_root = 0;
    quint32 m_stateAtom = 0;
    quint32 m_skipTaskbarAtom = 0;
    bool m_shown = true;
};

} // namespace scrivlet
