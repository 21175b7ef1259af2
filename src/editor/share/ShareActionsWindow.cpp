// SPDX-License-Identifier: GPL-3.0-or-later
// The window's part of a share: the lock while it runs and the messages over the canvas.
#include "editor/share/ShareActions.h"

#include "analytics/AnalyticsConstants.h"
#include "analytics/SegmentAnalytics.h"
#include "editor/EditorConstants.h"
#include "editor/content/ContentView.h"
#include "editor/content/ContentViewController.h"
#include "editor/overlay/OverlayViewController.h"
#include "editor/protips/ProTipController.h"
#include "editor/share/UsageSummary.h"
#include "editor/toolbar/EditorToolbar.h"
#include "editor/window/WindowController.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "model/export/Uploader.h"
#include "platform/base/core/Log.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/ui/Alert.h"
#include "platform/services/clipboard/Clipboard.h"
#include "platform/services/desktop/EmailComposer.h"
#include "platform/services/desktop/LinkOpener.h"
#include "platform/services/input/AltKey.h"
#include "platform/services/input/InputOrigin.h"
#include "platform/services/input/Modifiers.h"
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace scrivlet {

namespace {

const QString altKeyDownAction = QStringLiteral("altKeyDown");
const QString altKeyUpAction = QStringLiteral("altKeyUp");

} // namespace

// ---- The lock

void ShareActions::lockUI()
{
    ContentViewController* content = m_controller.contentViewController();
    m_lock.lock(content ? content->view() : nullptr, m_controller.toolbar());
}

void ShareActions::unlockUI()
{
    m_lock.unlock([this] {
        // Drag-out mode follows the Alt key as it is now, as if it had just been pressed or let go.
        ResponderChain::shared().sendAction(AltKey::isHeld() ? altKeyDownAction : altKeyUpAction,
                                            nullptr, window());
    });
}

void ShareActions::gifStarted()
{
    lockUI();
    showMessage(overlayMessages::creatingGif, QString(), QString(), overlayIcon::spinner, 0, false);
}

void ShareActions::gifEnded()
{
    hideMessage();
    unlockUI();
}

// ---- Overlay messages and input

void ShareActions::showMessage(const QString& message, const QString& subMessage,
                               const QString& link, int icon, double delay, bool dismissable)
{
    if (OverlayViewController* overlay = m_controller.overlayViewController())
        overlay->showOverlay(message, subMessage, link, icon, window(), delay, dismissable);
}

void ShareActions::hideMessage()
{
    if (OverlayViewController* overlay = m_controller.overlayViewController())
        overlay->hideOverlay();
}

void ShareActions::showError(const Error& error)
{
    OverlayViewController* overlay = m_controller.overlayViewController();
    if (!overlay)
        return;
    // The overlay words a failure by its code alone. Codes 1 to 3 of a service's own errors
    // name what went wrong; any other error (a transport or file failure no service mapped)
    // might share those numbers, so it shows as a general failure instead.
    if (!error.userInfo.contains(overlayMessages::serviceNameKey)) {
        Log::warning(editorLogs::category, QStringLiteral("Share failed (%1 %2): %3")
                                               .arg(error.domain)
                                               .arg(error.code)
                                               .arg(error.description));
        overlay->showOverlayForError(Error(error.domain, share::generalFailureCode), window());
        return;
    }
    overlay->showOverlayForError(error, window());
}

bool ShareActions::startedFromKeyboard()
{
    return InputOrigin::isKeyDown();
}

} // namespace scrivlet
