// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/overlay/OverlayViewController.h"

#include "editor/EditorConstants.h"
#include "editor/content/ContentView.h"
#include "editor/content/OpacityLayer.h"
#include "editor/overlay/OverlayView.h"
#include "model/ModelConstants.h"
#include "platform/base/core/Log.h"
#include "platform/services/input/Modifiers.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace scrivlet {

namespace {

constexpr Clock::Duration kFadeDuration{200};
constexpr double kErrorDelay = 5.0;

// The view an overlay floats in: the window's content view, or the widget itself when it has
// none (a window given as its own content).
QWidget* hostFor(QWidget* window)
{
    if (!window)
        return nullptr;
    if (auto* content = qobject_cast<ContentView*>(window))
        return content;
    if (auto* content = window->findChild<ContentView*>())
        return content;
    return window;
}

// A press of a mouse button, or of a key that is not a modifier alone: what dismisses a
// message. Shortcut-override events count too, since a key that triggers a shortcut arrives as
// nothing else.
bool isDismissingEvent(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return true;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        return !Modifiers::isModifierKey(static_cast<const QKeyEvent*>(event)->key());
    default:
        return false;
    }
}

} // namespace

OverlayViewController::OverlayViewController(QObject* parent) : QObject(parent)
{
    makeView();
}

void OverlayViewController::makeView()
{
    m_layer.reset();
    m_view = new OverlayView;
    m_layer = std::make_unique<OpacityLayer>(m_view);
    m_removeViewOnAnimationCompletion = true;
    m_isAnimating = false;
}

OverlayViewController::~OverlayViewController()
{
    Log::debug(editorLogs::category, logs::dealloc(Log::describe("OverlayViewController", this)));
    removeEventMonitor();
    m_layer.reset();
    delete m_view.data();
}

OverlayView* OverlayViewController::view() const
{
    return m_view.data();
}

bool OverlayViewController::isShown() const
{
    return m_view && m_view->parentWidget() != nullptr;
}

void OverlayViewController::showOverlay(const QString& message, const QString& subMessage,
                                        const QString& subLink, OverlayIconType icon,
                                        QWidget* window, double delay, bool dismissable)
{
    QWidget* host = hostFor(window);
    if (!host)
        return;
    // The panel goes with a window that is closed while it shows; a new one is made for the next
    // message.
    if (!m_view)
        makeView();

    m_layer->setOpacity(1.0);
    if (m_isAnimating) {
        // The interrupted fade reports that it did not finish, and then leaves the panel in place.
        m_removeViewOnAnimationCompletion = false;
        m_layer->removeOpacityAnimation();
    }
    m_dismissTimer.cancel();
    removeEventMonitor();

    if (m_view->parentWidget() != host) {
        m_view->hide();
        m_view->setParent(host);
    }
    if (dismissable)
        installEventMonitor();
    if (delay > 0) {
        const auto ms = Clock::Duration(std::llround(delay * 1000.0));
        m_dismissTimer = Clock::shared().schedule(ms, this, [this] { hideOverlay(); });
    }

    m_view->setMessage(message, icon, subMessage, subLink);
    if (auto* content = qobject_cast<ContentView*>(host))
        content->setFloatingPanel(m_view, m_view->panelSize());
    else
        m_view->setGeometry(ContentView::floatingPanelFrame(host->size(), m_view->panelSize()));
    m_view->raise();
    m_view->show();
}

void OverlayViewController::showOverlayForError(const Error& error, QWidget* window)
{
    using namespace overlayMessages;
    const QString service = error.userInfo.value(serviceNameKey);
    QString message;
    switch (error.code) {
    case 1:
        message = authenticationFailed.arg(service);
        break;
    case 2:
        message = noInternetConnection;
        break;
    case 3:
        message = problemOnServiceEnd.arg(service);
        break;
    default:
        // Any other failure still replaces a progress message, which would otherwise stay up as
        // if the work went on.
        message = somethingWentWrong;
        break;
    }
    showOverlay(message, pleaseTryAgain, QString(), overlayIcon::failed, window, kErrorDelay, true);
}

void OverlayViewController::hideOverlay()
{
    if (!isShown())
        return;
    removeEventMonitor();
    // From what the layer holds now: after a first hide that is 0 already, so a second hide
    // replaces the first fade with one that shows nothing new.
    const double from = m_layer->opacity();
    m_layer->addOpacityAnimation(from, 0.0, kFadeDuration,
                                 [this](bool finished) { animationDidStop(finished); });
    m_layer->setOpacity(0.0);
    m_isAnimating = true;
}

void OverlayViewController::animationDidStop(bool /*finished*/)
{
    m_isAnimating = false;
    if (m_removeViewOnAnimationCompletion) {
        if (m_view) {
            m_view->hide();
            m_view->setParent(nullptr);
        }
    } else {
        m_removeViewOnAnimationCompletion = true;
    }
}

void OverlayViewController::installEventMonitor()
{
    if (m_monitorInstalled || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_monitorInstalled = true;
}

void OverlayViewController::removeEventMonitor()
{
    if (!m_monitorInstalled)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_monitorInstalled = false;
}

bool OverlayViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The first hit removes the monitor, so the same press seen again on its way to the widget
    // under the pointer hides nothing twice.
    if (m_monitorInstalled && isDismissingEvent(event)) {
        removeEventMonitor();
        hideOverlay();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace scrivlet
