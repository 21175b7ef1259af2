// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/X11TaskbarPresence.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace scrivlet {

namespace {

// The _NET_WM_STATE client-message actions (add, remove) of the EWMH window-manager hints.
constexpr quint32 kStateRemove = 0;
constexpr quint32 kStateAdd = 1;
// EWMH source indication 1 marks the request as coming from a normal application rather than a
// pager.
constexpr quint32 kSourceApplication = 1;

// Activation wherever the program runs: the window system decides whether it may take focus.
class PlainTaskbarPresence final : public TaskbarPresence {
public:
    // The taskbar cannot be changed here, so it always reports shown and ignores changes.
    bool isShown() const override { return true; }
    void setShown(bool) override {}
    void activate() override;
};

// Prefers the window with focus. Otherwise it takes the first visible window in Qt's top-level
// list. With no visible window it does nothing.
void activateProgram()
{
    QWindow* window = QGuiApplication::focusWindow();
    if (!window) {
        const auto windows = QGuiApplication::topLevelWindows();
        const auto it =
            std::find_if(windows.begin(), windows.end(), [](QWindow* w) { return w->isVisible(); });
        window = it != windows.end() ? *it : nullptr;
    }
    if (!window)
        return;
    window->raise();
    window->requestActivate();
}

void PlainTaskbarPresence::activate()
{
    activateProgram();
}

} // namespace

std::unique_ptr<TaskbarPresence> TaskbarPresence::forDesktop()
{
    // X11 is tried first. Otherwise the plain presence is used, and only activation works there.
    if (auto x11 = X11TaskbarPresence::create())
        return x11;
    // FIXME: Wayland has no protocol for a client to leave the taskbar; windows stay listed.
    return std::make_unique<PlainTaskbarPresence>();
}

std::unique_ptr<X11TaskbarPresence> X11TaskbarPresence::create()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<X11TaskbarPresence>(x11->connection());
}

X11TaskbarPresence::X11TaskbarPresence(xcb_connection_t* connection) : m_connection(connection)
{
    // Client messages go to the first screen's root window. If the setup lists no screens, the
    // root stays 0.
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem)
        m_root = screens.data->root;
    // Atoms are interned with only_if_exists 0, so they are created if needed. A failed reply
    // leaves 0.
    m_stateAtom = atom("_NET_WM_STATE");
    m_skipTaskbarAtom = atom("_NET_WM_STATE_SKIP_TASKBAR");
    // An application-wide filter sees the Show event of every window, including windows created
    // after this point.
    qGuiApp->installEventFilter(this);
}

X11TaskbarPresence::~X11TaskbarPresence()
{
    // The application may already be gone if this object outlives it.
    if (qGuiApp)
        qGuiApp->removeEventFilter(this);
}

quint32 X11TaskbarPresence::atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, quint16(qstrlen(name)), name), nullptr);
    const quint32 atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

void X11TaskbarPresence::setShown(bool shown)
{
    // Setting the same value again sends nothing to the server.
    if (shown == m_shown)
        return;
    m_shown = shown;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // Only windows that already exist on the server are touched. Visible ones are treated as
        // mapped and get a request; hidden ones get their property edited.
        if (window->handle())
            apply(window, window->isVisible());
    }
    // xcb buffers requests, so without the flush the change could wait for unrelated traffic.
    xcb_flush(m_connection);
}

void X11TaskbarPresence::activate()
{
    activateProgram();
}

bool X11TaskbarPresence::eventFilter(QObject* watched, QEvent* event)
{
    // A window is shown before it is mapped: its property can still be set.
    if (event->type() == QEvent::Show && !m_shown) {
        // Only top-level windows have taskbar entries. Nothing is needed while shown, because a
        // new window does not carry the skip state.
        if (auto* window = qobject_cast<QWindow*>(watched); window && window->isTopLevel()) {
            apply(window, false);
            xcb_flush(m_connection);
        }
    }
    // Returns false so the Show event still reaches the window.
    return false;
}

void X11TaskbarPresence::apply(QWindow* window, bool mapped)
{
    const xcb_window_t id = xcb_window_t(window->winId());
    // Once mapped, the window manager owns _NET_WM_STATE, so EWMH requires a client message to the
    // root instead of a property write.
    if (mapped) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = m_stateAtom;
        // For example, hiding sends action 1 (add) with the skip-taskbar atom as the first
        // property; data32[2], a second property, stays 0.
        message.data.data32[0] = m_shown ? kStateRemove : kStateAdd;
        message.data.data32[1] = m_skipTaskbarAtom;
        message.data.data32[3] = kSourceApplication;
        // The EWMH masks deliver the message to the window manager, which holds substructure
        // redirect on the root; propagate is 0.
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        return;
    }
    // Unmapped: the property itself, keeping the other states in it.
    std::vector<xcb_atom_t> states;
    // The length is counted in 32-bit units, so at most 1024 atoms are read.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, id, m_stateAtom, XCB_ATOM_ATOM, 0, 1024),
        nullptr);
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value length is in bytes, so dividing by 4 gives the number of atoms.
        states.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    // Erasing first keeps the atom in the list at most once. For example, [above, skip] with shown
    // true becomes [above]; with shown false it becomes [above, skip].
    std::erase(states, m_skipTaskbarAtom);
    if (!m_shown)
        states.push_back(m_skipTaskbarAtom);
    // Replace mode writes the whole list back. An empty list leaves a zero-length property.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_stateAtom, XCB_ATOM_ATOM, 32,
                        quint32(states.size()), states.data());
}

} // namespace scrivlet
