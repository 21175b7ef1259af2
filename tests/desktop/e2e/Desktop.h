// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

namespace scrivlet::e2e {

// The test's desktop as a person at it sees and drives it: the windows the window manager shows,
// where they are, their pixels, and the keyboard and mouse. Windows are read with the X protocol;
// keys and the mouse go through xdotool (XTEST), so the program gets what a real keyboard and
// mouse would send, at the window that has the focus or under the pointer.
//
// Windows are the client windows the window manager manages (_NET_CLIENT_LIST); geometry is in
// root (screen) coordinates. Functions that wait poll with the event loop running and give up
// after `timeoutMs`.
class Desktop {
public:
    using Window = xcb_window_t;

    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // ---- The window list
    // The windows of process `pid` that are shown (mapped), oldest first.
    std::vector<Window> windowsOf(qint64 pid);
    // The window title (_NET_WM_NAME, or WM_NAME).
    QString name(Window window);
    // A dialog (an alert, a sheet) rather than a document window.
    bool isDialog(Window window);
    // The window a dialog belongs to (WM_TRANSIENT_FOR), or 0.
    Window transientFor(Window window);
    // Whether `window` is still shown.
    bool isShown(Window window);
    // Waits for a shown window of `pid` whose title starts with `titlePrefix`; 0 when none came.
    Window waitForWindow(qint64 pid, const QString& titlePrefix, int timeoutMs);
    // A shown dialog of `pid` that belongs to `owner` (any dialog of `pid` when `owner` is 0),
    // or 0.
    Window dialogOf(qint64 pid, Window owner);
    // Waits for a dialog as dialogOf() finds it; 0 when none came.
    Window waitForDialog(qint64 pid, Window owner, int timeoutMs);
    // A shown pop-up of `pid` (an open menu: the window manager does not manage it), or 0.
    Window popupOf(qint64 pid);

    // ---- Geometry
    QSize screenSize();
    // The part of the screen windows may cover (_NET_WORKAREA): the screen less the panels.
    QRect workArea();
    // The window's own area, without the window manager's frame.
    QRect geometry(Window window);
    // The frame the window manager draws around it (_NET_FRAME_EXTENTS).
    QMargins frameExtents(Window window);
    // The window with its frame: what must fit on the screen.
    QRect frameGeometry(Window window)
    {
        return geometry(window).marginsAdded(frameExtents(window));
    }

    // ---- The tray
    // Whether a tray host holds the tray selection of the screen.
    bool hasTray();
    // Whether the tray hosts an icon window of process `pid`.
    bool hostsTrayIconOf(qint64 pid);
    // The icon window of process `pid` the tray hosts, or 0.
    Window trayIconOf(qint64 pid);

    // ---- Capture overlays
    // A shown window that covers the whole screen, of a process started by process
    // `parentPid` (the capture tool a program runs), or 0.
    Window overlayOfChildOf(qint64 parentPid);
    // Whether a client holds the keyboard (a capture overlay takes it while it is up).
    bool keyboardIsGrabbed();

    // ---- Pixels
    // What the screen shows in `area` (clipped to the screen), as RGB32.
    QImage grab(const QRect& area);
    QImage grabScreen() { return grab(QRect(QPoint(0, 0), screenSize())); }
    // What the screen shows of the window's own area.
    QImage grabWindow(Window window) { return grab(geometry(window)); }

    // ---- Keyboard and mouse (xdotool); each fails the test when xdotool fails.
    // Raises `window` and gives it the keyboard focus, and waits until the window manager says
    // it is the active window.
    void activate(Window window);
    Window activeWindow();
    // Presses and releases the keys of each xdotool key sequence ("ctrl+z", "Return") in turn,
    // at the window with the focus.
    void key(const QStringList& sequences);
    void movePointer(QPoint point);
    void click(QPoint point);
    // Presses the left button at `from`, moves to `to` in steps a hand would make, and releases.
    void drag(QPoint from, QPoint to);

private:
    xcb_atom_t atom(const char* name);
    std::vector<quint32> cardinals(Window window, xcb_atom_t property, xcb_atom_t type);
    QString stringProperty(Window window, xcb_atom_t property, xcb_atom_t type);
    std::vector<Window> children(Window window);
    // The root's children and theirs: a client window may sit in a window manager's frame.
    std::vector<Window> topLevelsAndFramed();
    bool treeHoldsWindowOf(Window window, qint64 pid, int depth);
    Window windowOfIn(Window window, qint64 pid, int depth);

    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
};

} // namespace scrivlet::e2e
