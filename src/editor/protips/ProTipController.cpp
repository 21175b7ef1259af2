// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/protips/ProTipController.h"

#include "editor/EditorConstants.h"
#include "editor/protips/ProTipView.h"
#include "editor/protips/ProTipWindow.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace scrivlet {

namespace {

// Decides from settings flags whether a tip may show, builds a ProTipWindow holding one
// ProTipView, fills in its text and brings it to the front. For the share tip, a repeating timer
// swaps the view's image every 1.3 s. When the window closes, windowWillClose stops that timer,
// drops the window and runs any stored share completion on the next turn of the event loop. The
// Help-menu submenu calls the forced variants, which skip both flags.
constexpr Clock::Duration kImageInterval{1300};
// A tip opened from the Help menu has no check box or button row to speak of.
constexpr int kForcedHeightReduction = 35;

// Removes every '&' mnemonic marker, so a title such as "&Help" compares equal to "Help".
QString plainTitle(QString title)
{
    return title.remove(QLatin1Char('&'));
}

QMenu* helpMenuOf(QMenuBar* menuBar)
{
    // Answers the first top-level menu that matches by object name or by its stripped title, and
    // nullptr when no menu matches.
    for (QAction* action : menuBar->actions()) {
        QMenu* menu = action->menu();
        if (menu && (menu->objectName() == QLatin1String("helpMenu") ||
                     plainTitle(menu->title()) == QLatin1String("Help")))
            return menu;
    }
    return nullptr;
}

} // namespace

ProTipController& ProTipController::sharedController()
{
    // Lives as long as the process: tips can be asked for until the very end.
    static auto* controller = new ProTipController;
    return *controller;
}

ProTipController::ProTipController() = default;

ProTipController::~ProTipController() = default;

UserDefaults& ProTipController::defaults() const
{
    // m_defaults is not owned; when it is unset, the process-wide standard settings are used.
    return m_defaults ? *m_defaults : UserDefaults::standard();
}

ProTipWindow* ProTipController::window() const
{
    return m_window.data();
}

ProTipView* ProTipController::currentTip() const
{
    // Looks the view up each time rather than storing it, so once the window is gone this answers
    // nullptr.
    return m_window ? m_window->findChild<ProTipView*>() : nullptr;
}

void ProTipController::attachToMenuBar(QMenuBar* menuBar)
{
    QMenu* help = menuBar ? helpMenuOf(menuBar) : nullptr;
    if (!help)
        return;
    QAction* item = nullptr;
    for (QAction* action : help->actions()) {
        // There is no break, so when several items match, the last one wins.
        if (plainTitle(action->text()) == proTips::menuTitle)
            item = action;
    }
    // A submenu already present means another menu bar sharing this Help menu attached it first;
    // attaching again would replace it.
    if (!item || item->menu())
        return;
    // Parented to the Help menu, so it is destroyed with it; each lambda passes the submenu in as
    // the sender.
    auto* menu = new QMenu(proTips::menuTitle, help);
    connect(menu->addAction(proTips::dragItem), &QAction::triggered, this,
            [this, menu] { showDragProTip(menu); });
    connect(menu->addAction(proTips::copyItem), &QAction::triggered, this,
            [this, menu] { showCopyProTip(menu); });
    connect(menu->addAction(proTips::uploadItem), &QAction::triggered, this,
            [this, menu] { showUploadProTip(menu); });
    connect(menu->addAction(proTips::shareItem), &QAction::triggered, this,
            [this, menu] { showShareProTip(menu); });
    item->setMenu(menu);
}

ProTipView* ProTipController::showViewController(const QString& identifier, const QString& key,
                                                 bool forceShow)
{
    // Runs before the flags are checked, so even a tip that ends up not showing takes down the one
    // on screen.
    if (m_window)
        m_window->close();
    if (!forceShow) {
        // Either the global switch or this tip's own flag is enough to skip it.
        if (defaults().boolValue(proTipKeys::suppress) || defaults().boolValue(key))
            return nullptr;
        // Stored before the tip appears: a tip that was about to show counts as seen.
        defaults().setValue(key, true);
    }

    auto* window = new ProTipWindow;
    window->setCloseHandler([this] { windowWillClose(); });
    m_window = window;
    auto* tip = new ProTipView(identifier, defaults(), window);
    if (forceShow) {
        // For example, a view 300 high becomes 265.
        tip->resize(tip->width(), tip->height() - kForcedHeightReduction);
        tip->setButtonTransparent();
    }
    window->centre(tip);
    return tip;
}

void ProTipController::present(ProTipView* tip, const QString& text, bool automatic)
{
    tip->label()->setText(text);
    // Only automatic tips offer the check box that turns tips off.
    tip->suppressCheckbox()->setVisible(automatic);
    QWidget* window = tip->window();
    window->show();
    window->raise();
    window->activateWindow();
}

void ProTipController::showDragProTip()
{
    if (ProTipView* tip = showViewController(proTips::dragTip, proTipKeys::drag, false))
        present(tip, proTips::dragAutomatic, true);
}

void ProTipController::showCopyProTip()
{
    if (ProTipView* tip = showViewController(proTips::copyTip, proTipKeys::copy, false))
        present(tip, proTips::copyAutomatic, true);
}

void ProTipController::showUploadProTip()
{
    if (ProTipView* tip = showViewController(proTips::uploadTip, proTipKeys::upload, false))
        present(tip, proTips::uploadAutomatic, true);
}

void ProTipController::showShareProTipWithCompletion(std::function<void()> completion)
{
    ProTipView* tip = showViewController(proTips::shareTip, proTipKeys::share, false);
    if (!tip) {
        // Nothing is shown, so the share menu must not wait: the completion runs synchronously.
        if (completion)
            completion();
        return;
    }
    present(tip, proTips::share, true);
    startImageTimer();
    // Stored after the tip is presented; windowWillClose hands it to sendCompletion.
    m_completionBlock = std::move(completion);
}

void ProTipController::showDragProTip(QObject* /*sender*/)
{
    if (ProTipView* tip = showViewController(proTips::dragTip, proTipKeys::drag, true))
        present(tip, proTips::dragFromMenu, false);
}

void ProTipController::showCopyProTip(QObject* /*sender*/)
{
    if (ProTipView* tip = showViewController(proTips::copyTip, proTipKeys::copy, true))
        present(tip, proTips::copyFromMenu, false);
}

void ProTipController::showUploadProTip(QObject* /*sender*/)
{
    if (ProTipView* tip = showViewController(proTips::uploadTip, proTipKeys::upload, true))
        present(tip, proTips::uploadFromMenu, false);
}

void ProTipController::showShareProTip(QObject* /*sender*/)
{
    if (ProTipView* tip = showViewController(proTips::shareTip, proTipKeys::share, true)) {
        present(tip, proTips::share, false);
        startImageTimer();
    }
}

void ProTipController::startImageTimer()
{
    m_imageTimer = Clock::shared().scheduleRepeating(kImageInterval, this, [this] {
        // Each tick looks up the current view, so a tick after the window is gone toggles nothing.
        if (ProTipView* tip = currentTip())
            tip->toggleImage();
    });
}

void ProTipController::windowWillClose()
{
    m_imageTimer.cancel();
    // On the next turn: the share menu opens once the tip is gone from the screen.
    Clock::shared().callLater(Clock::Duration(0), this, [this] { sendCompletion(); });
    if (m_window) {
        // Cleared before hiding, so that hiding the window cannot call this handler again.
        m_window->setCloseHandler(nullptr);
        m_window->hide();
        // Deferred to the event loop, since this handler may be running from inside the window's
        // own closing.
        m_window->deleteLater();
    }
    m_window = nullptr;
}

void ProTipController::sendCompletion()
{
    // Moved out and cleared before the call, so it runs at most once, and a completion that starts
    // a new share tip can store a fresh block without it being wiped afterwards.
    const std::function<void()> completion = std::move(m_completionBlock);
    m_completionBlock = nullptr;
    if (completion)
        completion();
}

} // namespace scrivlet
