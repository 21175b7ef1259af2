// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/protips/ProTipController.h"

#include "platform/settings/UserDefaults.h"

#include <QWidget>

namespace scrivlet {

class ProTipWindow : public QWidget {};
class ProTipView : public QWidget {};

// FIXME: the tips are not built yet; their public interface is settled.
ProTipController& ProTipController::sharedController()
{
    static auto* controller = new ProTipController;
    return *controller;
}
ProTipController::ProTipController() = default;
ProTipController::~ProTipController() = default;
void ProTipController::showDragProTip() {}
void ProTipController::showCopyProTip() {}
void ProTipController::showUploadProTip() {}
void ProTipController::showShareProTipWithCompletion(std::function<void()> completion)
{
    if (completion)
        completion();
}
void ProTipController::showDragProTip(QObject*) {}
void ProTipController::showCopyProTip(QObject*) {}
void ProTipController::showUploadProTip(QObject*) {}
void ProTipController::showShareProTip(QObject*) {}
void ProTipController::attachToMenuBar(QMenuBar*) {}
ProTipView* ProTipController::showViewController(const QString&, const QString&, bool)
{
    return nullptr;
}
ProTipWindow* ProTipController::window() const
{
    return m_window.data();
}
ProTipView* ProTipController::currentTip() const
{
    return nullptr;
}
UserDefaults& ProTipController::defaults() const
{
    return m_defaults ? *m_defaults : UserDefaults::standard();
}
void ProTipController::present(ProTipView*, const QString&, bool) {}
void ProTipController::startImageTimer() {}
void ProTipController::windowWillClose() {}
void ProTipController::sendCompletion() {}

} // namespace scrivlet
