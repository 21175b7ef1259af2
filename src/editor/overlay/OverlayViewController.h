// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/concurrency/Clock.h"
#include "platform/base/core/Error.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace scrivlet {

class OpacityLayer;
class OverlayView;

// The icon of an overlay message, a plain integer: any other number shows an empty image.
using OverlayIconType = int;
namespace overlayIcon {
inline constexpr OverlayIconType spinner = 0;
inline constexpr OverlayIconType done = 1;
inline constexpr OverlayIconType drag = 2;
inline constexpr OverlayIconType failed = 3;
inline constexpr OverlayIconType network = 4;
} // namespace overlayIcon

// The short status messages an editor window shows over its content: progress with a spinner,
// confirmations with a tick, the drag-out prompt and service failures. One per editor window
// (its WindowController owns it), owning one panel. A new message replaces the one shown, at
// full opacity at once (also in the middle of a fade). A message goes after its delay, on the
// next click or key press anywhere in the program when it is dismissable (a modifier key alone
// does not count), or when its owner hides it; it always fades out over 0.2 s.
//
// The fade is a keyed animation: a new message removes the running fade, whose end then reports
// "not finished" and leaves the panel in place; a fade that ends by itself takes the panel out of
// the window. The dismiss timer runs on the shared Clock and is only cancelled by the next
// message; firing after the panel left does nothing.
//
// Main thread only.
class OverlayViewController final : public QObject {
    Q_OBJECT
public:
    explicit OverlayViewController(QObject* parent = nullptr);
    ~OverlayViewController() override;

    // The panel: made with the controller, in no window until a message is shown. A window that
    // is destroyed while showing it takes it along; the next message makes a new one.
    OverlayView* view() const;

    // Shows `message` in `window` (a top-level editor window, or the content view itself): with
    // `subMessage` under it when not empty, linked to `subLink` when that is not empty (a click
    // opens it in the browser), and the icon `icon`. After `delay` seconds (when > 0) the message
    // hides itself; when `dismissable`, the next mouse press or key press in the program hides it
    // too, and the click or key still does its own work.
    void showOverlay(const QString& message, const QString& subMessage, const QString& subLink,
                     OverlayIconType icon, QWidget* window, double delay, bool dismissable);
    // Shows a service failure by its code alone (the domain is not read): 1 "… authentication
    // failed", 2 "No Internet connection", 3 "There seems to be a problem on …'s end", each with
    // "Please try again", the failure icon, 5 s and dismissable. The service's name comes from
    // the error's "serviceName". Any other code shows a generic failure the same way, so a
    // progress message never stays up after a failure.
    void showOverlayForError(const Error& error, QWidget* window);
    // Fades the message out; nothing when none is shown.
    void hideOverlay();

    // True while a message is in a window (also while it fades).
    bool isShown() const;
    // True while the fade-out runs.
    bool isAnimating() const { return m_isAnimating; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeView();
    void animationDidStop(bool finished);
    void installEventMonitor();
    void removeEventMonitor();

    QPointer<OverlayView> m_view;
    std::unique_ptr<OpacityLayer> m_layer;
    bool m_removeViewOnAnimationCompletion = true;
    bool m_isAnimating = false;
    bool m_monitorInstalled = false;
    ClockTimer m_dismissTimer;
};

} // namespace scrivlet
