// SPDX-License-Identifier: GPL-3.0-or-later
#include "Desktop.h"

#include "../platform/DesktopTestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace scrivlet::e2e {

namespace {

// xcb hands out replies and errors from malloc.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
// Replies are held in Reply so each goes back to free when it leaves scope.
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// A window that went away between the list and the question gives an error, not a reply; the
// error is dropped here rather than left queued on the connection.
template <typename T> Reply<T> checked(T* reply, xcb_generic_error_t* error)
{
    // Freeing a null error does nothing, so a successful reply passes straight through.
    std::free(error);
    return Reply<T>(reply);
}

constexpr int kPanelDepth = 6; // how deep a tray host nests its icons

} // namespace

Desktop::Desktop() : m_connection(xcb_connect(nullptr, nullptr))
{
    // m_screen is set here only when the connection came up; the methods that check it answer
    // empty, 0 or false otherwise.
    if (xcb_connection_has_error(m_connection) == 0)
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
}

Desktop::~Desktop()
{
    xcb_disconnect(m_connection);
}

xcb_atom_t Desktop::atom(const char* name)
{
    xcb_generic_error_t* error = nullptr;
    // only_if_exists is 0, so an unknown name is created rather than answered with XCB_ATOM_NONE;
    // NONE comes back only when the request fails.
    const auto reply =
        checked(xcb_intern_atom_reply(
                    m_connection,
                    xcb_intern_atom(m_connection, 0, static_cast<quint16>(std::strlen(name)), name),
                    &error),
                error);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<quint32> Desktop::cardinals(Window window, xcb_atom_t property, xcb_atom_t type)
{
    // 4096 units of 32 bits is 16 KiB; a longer property is cut off there.
    constexpr quint32 kLongest = 4096; // in 32-bit units
    xcb_generic_error_t* error = nullptr;
    const auto reply =
        checked(xcb_get_property_reply(
                    m_connection,
                    xcb_get_property(m_connection, 0, window, property, type, 0, kLongest), &error),
                error);
    // Format 32 is required because the values are read as 32-bit words; a missing property has
    // format 0 and yields an empty list.
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: a list of three windows is 12 bytes, giving three values.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

QString Desktop::stringProperty(Window window, xcb_atom_t property, xcb_atom_t type)
{
    // 1024 units of 32 bits is 4096 bytes of text; anything longer is cut off.
    constexpr quint32 kLongest = 1024;
    xcb_generic_error_t* error = nullptr;
    const auto reply =
        checked(xcb_get_property_reply(
                    m_connection,
                    xcb_get_property(m_connection, 0, window, property, type, 0, kLongest), &error),
                error);
    // Only 8-bit properties are read as text; a missing one gives an empty string, which name()
    // takes as absent.
    if (!reply || reply->format != 8)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

std::vector<Desktop::Window> Desktop::children(Window window)
{
    xcb_generic_error_t* error = nullptr;
    const auto reply = checked(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), &error), error);
    if (!reply)
        return {};
    const Window* list = xcb_query_tree_children(reply.get());
    return {list, list + xcb_query_tree_children_length(reply.get())};
}

std::vector<Desktop::Window> Desktop::topLevelsAndFramed()
{
    std::vector<Window> windows;
    // The root's children are the top-level windows, frames among them where a window manager
    // reparents; their direct children add the windows inside frames, one level deep only.
    for (const Window top : children(m_screen->root)) {
        windows.push_back(top);
        for (const Window child : children(top))
            windows.push_back(child);
    }
    return windows;
}

// ---- The window list

std::vector<Desktop::Window> Desktop::windowsOf(qint64 pid)
{
    std::vector<Window> shown;
    if (!m_screen)
        return shown;
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    // _NET_CLIENT_LIST names only windows the window manager manages, so override-redirect popups
    // never appear here; popupOf looks for those.
    for (const Window window :
         cardinals(m_screen->root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        const std::vector<quint32> owner = cardinals(window, pidAtom, XCB_ATOM_CARDINAL);
        // A window with no pid property, or with more than one value in it, is skipped.
        if (owner.size() == 1 && owner.front() == pid && isShown(window))
            shown.push_back(window);
    }
    return shown;
}

QString Desktop::name(Window window)
{
    const QString name = stringProperty(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    // Falls back to WM_NAME when _NET_WM_NAME is missing or empty.
    return name.isEmpty() ? stringProperty(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : name;
}

bool Desktop::isDialog(Window window)
{
    const std::vector<quint32> types =
        cardinals(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    // The first type is the one the window manager goes by.
    return !types.empty() && types.front() == atom("_NET_WM_WINDOW_TYPE_DIALOG");
}

Desktop::Window Desktop::transientFor(Window window)
{
    const std::vector<quint32> owner =
        cardinals(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    // 0 when the window is not transient for any other.
    return owner.empty() ? 0 : owner.front();
}

bool Desktop::isShown(Window window)
{
    xcb_generic_error_t* error = nullptr;
    const auto reply =
        checked(xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, window), &error),
                error);
    // Viewable means mapped with every ancestor mapped; an unmapped window, or one already gone,
    // counts as not shown.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

Desktop::Window Desktop::waitForWindow(qint64 pid, const QString& titlePrefix, int timeoutMs)
{
    Window found = 0;
    // Polls until a window matches or timeoutMs runs out, and 0 means no match in time; dialogs
    // are skipped, so a dialog whose title shares the prefix is not taken for the main window.
    test::waitUntil(
        [&] {
            for (const Window window : windowsOf(pid)) {
                if (!isDialog(window) && name(window).startsWith(titlePrefix)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

Desktop::Window Desktop::dialogOf(qint64 pid, Window owner)
{
    for (const Window window : windowsOf(pid)) {
        // An owner of 0 takes the first dialog of pid, whatever it belongs to; otherwise the
        // dialog must name owner in WM_TRANSIENT_FOR.
        if (isDialog(window) && (owner == 0 || transientFor(window) == owner))
            return window;
    }
    return 0;
}

Desktop::Window Desktop::waitForDialog(qint64 pid, Window owner, int timeoutMs)
{
    Window found = 0;
    test::waitUntil([&] { return (found = dialogOf(pid, owner)) != 0; }, timeoutMs);
    return found;
}

Desktop::Window Desktop::popupOf(qint64 pid)
{
    if (!m_screen)
        return 0;
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    // Menus and popups are override-redirect and stay out of the client list, so the root's own
    // children are scanned; query_tree lists them bottom to top, so the lowest such window of pid
    // wins.
    for (const Window window : children(m_screen->root)) {
        xcb_generic_error_t* error = nullptr;
        const auto attributes =
            checked(xcb_get_window_attributes_reply(
                        m_connection, xcb_get_window_attributes(m_connection, window), &error),
                    error);
        if (!attributes || !attributes->override_redirect ||
            attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const std::vector<quint32> owner = cardinals(window, pidAtom, XCB_ATOM_CARDINAL);
        if (owner.size() == 1 && owner.front() == pid)
            return window;
    }
    return 0;
}

// ---- Geometry

QSize Desktop::screenSize()
{
    return m_screen ? QSize(m_screen->width_in_pixels, m_screen->height_in_pixels) : QSize();
}

QRect Desktop::workArea()
{
    if (!m_screen)
        return {};
    // One x, y, width, height for each virtual desktop; the tests use the first.
    const std::vector<quint32> area =
        cardinals(m_screen->root, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    // Each virtual desktop adds four numbers, e.g. 0 28 1920 1052 for a 28-pixel panel along the
    // top; with fewer than four the whole screen is taken.
    if (area.size() < 4)
        return QRect(QPoint(0, 0), screenSize());
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

QRect Desktop::geometry(Window window)
{
    if (!m_screen)
        return {};
    xcb_generic_error_t* error = nullptr;
    const auto size = checked(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), &error),
        error);
    // Reset because checked has already freed the first error, and the second request must report
    // only its own.
    error = nullptr;
    // get_geometry gives a position relative to the parent, which is a frame for a managed window,
    // so the origin comes from translating the window's own (0, 0) into root coordinates.
    const auto origin =
        checked(xcb_translate_coordinates_reply(
                    m_connection,
                    xcb_translate_coordinates(m_connection, window, m_screen->root, 0, 0), &error),
                error);
    if (!size || !origin)
        return {};
    // The size leaves out the border and any frame; frameExtents gives the frame.
    return QRect(origin->dst_x, origin->dst_y, size->width, size->height);
}

QMargins Desktop::frameExtents(Window window)
{
    // left, right, top, bottom
    const std::vector<quint32> extents =
        cardinals(window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (extents.size() != 4)
        return {};
    // The property runs left, right, top, bottom, while QMargins takes left, top, right, bottom:
    // extents 2 2 30 2 become QMargins(2, 30, 2, 2).
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

// ---- The tray

bool Desktop::hasTray()
{
    // A tray exists when some client owns the tray selection for screen 0.
    xcb_generic_error_t* error = nullptr;
    const auto reply =
        checked(xcb_get_selection_owner_reply(
                    m_connection,
                    xcb_get_selection_owner(m_connection, atom("_NET_SYSTEM_TRAY_S0")), &error),
                error);
    return reply && reply->owner != XCB_WINDOW_NONE;
}

// A tray host (XEmbed) takes each icon window into a window of its own: the icon is hosted when a
// window of `pid` sits inside a window of the process that holds the tray selection.
bool Desktop::hostsTrayIconOf(qint64 pid)
{
    return trayIconOf(pid) != 0;
}

Desktop::Window Desktop::trayIconOf(qint64 pid)
{
    if (!m_screen)
        return 0;
    xcb_generic_error_t* error = nullptr;
    const auto owner =
        checked(xcb_get_selection_owner_reply(
                    m_connection,
                    xcb_get_selection_owner(m_connection, atom("_NET_SYSTEM_TRAY_S0")), &error),
                error);
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return 0;
    // The host's pid, read from the selection owner's window, picks which top-level windows belong
    // to the tray host; without exactly one pid value the answer is 0.
    const std::vector<quint32> host =
        cardinals(owner->owner, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (host.size() != 1)
        return 0;
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    for (const Window window : topLevelsAndFramed()) {
        const std::vector<quint32> client = cardinals(window, pidAtom, XCB_ATOM_CARDINAL);
        if (client.size() != 1 || client.front() != host.front())
            continue;
        // Searches down to kPanelDepth levels inside each host window and returns the first
        // viewable window of pid it meets.
        if (const Window icon = windowOfIn(window, pid, kPanelDepth))
            return icon;
    }
    return 0;
}

bool Desktop::treeHoldsWindowOf(Window window, qint64 pid, int depth)
{
    return windowOfIn(window, pid, depth) != 0;
}

Desktop::Window Desktop::windowOfIn(Window window, qint64 pid, int depth)
{
    // depth counts the levels still to look at: depth 1 checks only the direct children, since the
    // recursive call with 0 returns at once.
    if (depth == 0)
        return 0;
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    for (const Window child : children(window)) {
        const std::vector<quint32> client = cardinals(child, pidAtom, XCB_ATOM_CARDINAL);
        // Depth first: a match among a child's descendants is returned before the child's later
        // siblings are looked at.
        if (client.size() == 1 && client.front() == pid && isShown(child))
            return child;
        if (const Window found = windowOfIn(child, pid, depth - 1))
            return found;
    }
    return 0;
}

namespace {

// The parent of process `pid`, from /proc; 0 when it cannot be read.
qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const QByteArray line = stat.readAll();
    // For "1234 (my (app)) S 1 ...", the last ')' plus two skips ") ", leaving "S", "1", ...; the
    // second field, 1, is the parent.
    const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return after.size() > 1 ? after[1].toLongLong() : 0;
}

} // namespace

Desktop::Window Desktop::overlayOfChildOf(qint64 parentPid)
{
    if (!m_screen)
        return 0;
    const QRect screen(QPoint(0, 0), screenSize());
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    for (const Window window : topLevelsAndFramed()) {
        const std::vector<quint32> owner = cardinals(window, pidAtom, XCB_ATOM_CARDINAL);
        // A match needs a process whose parent is parentPid, a viewable window and a geometry
        // covering the whole screen rectangle; /proc is read once for each window that has a pid.
        if (owner.size() == 1 && parentOf(owner.front()) == parentPid && isShown(window) &&
            geometry(window).contains(screen))
            return window;
    }
    return 0;
}

bool Desktop::keyboardIsGrabbed()
{
    if (!m_screen)
        return false;
    xcb_generic_error_t* error = nullptr;
    // Tries to take the keyboard on the root window itself: AlreadyGrabbed means another client
    // holds it.
    const auto reply = checked(
        xcb_grab_keyboard_reply(m_connection,
                                xcb_grab_keyboard(m_connection, 0, m_screen->root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                &error),
        error);
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
        // A successful grab means nobody held the keyboard; it is released at once, and the flush
        // sends the buffered ungrab so this process does not keep the keyboard.
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        return false;
    }
    // Any other status, such as a frozen or unviewable root, counts as not grabbed.
    return reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
}

// ---- Pixels

QImage Desktop::grab(const QRect& area)
{
    // The area is clipped to the screen first; an area wholly off screen gives a null image.
    const QRect visible = area.intersected(QRect(QPoint(0, 0), screenSize()));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (visible.isEmpty() || !screen)
        return {};
    // Window 0 asks for the whole desktop's pixels; RGB32 gives one format for pixel-by-pixel
    // comparisons.
    return screen->grabWindow(0, visible.x(), visible.y(), visible.width(), visible.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// ---- Keyboard and mouse

void Desktop::activate(Window window)
{
    test::xdotool(
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
    // The wait on _NET_ACTIVE_WINDOW, for up to ten seconds, is what the tests rely on; a failure
    // is a non-fatal expectation, and the call returns either way.
    EXPECT_TRUE(test::waitUntil([&] { return activeWindow() == window; }, 10000))
        << "the window manager did not make the window active";
}

Desktop::Window Desktop::activeWindow()
{
    if (!m_screen)
        return 0;
    const std::vector<quint32> active =
        cardinals(m_screen->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    return active.empty() ? 0 : active.front();
}

void Desktop::key(const QStringList& sequences)
{
    // Each entry is one xdotool key argument, pressed and released in order: {"Up", "Return"}
    // moves up one item, then confirms.
    test::xdotool(QStringList{QStringLiteral("key")} + sequences);
}

void Desktop::movePointer(QPoint point)
{
    test::xdotool(
        {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
}

void Desktop::click(QPoint point)
{
    // The move and the click go in one xdotool run, so the click lands where the pointer was just
    // put.
    test::xdotool({QStringLiteral("mousemove"), QString::number(point.x()),
                   QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void Desktop::drag(QPoint from, QPoint to)
{
    // The steps between press and release give the program a run of motion events rather than one
    // jump.
    constexpr int kSteps = 8;
    QStringList arguments{QStringLiteral("mousemove"), QString::number(from.x()),
                          QString::number(from.y()), QStringLiteral("mousedown"),
                          QStringLiteral("1")};
    for (int step = 1; step <= kSteps; ++step) {
        // Each position is a rounded fraction of the whole move: from (360, 200) to (680, 440),
        // step 1 gives (400, 230), and step 8 lands exactly on to.
        const QPoint at = from + (to - from) * step / kSteps;
        arguments << QStringLiteral("mousemove") << QString::number(at.x())
                  << QString::number(at.y());
    }
    arguments << QStringLiteral("mouseup") << QStringLiteral("1");
    test::xdotool(arguments);
}

} // namespace scrivlet::e2e
