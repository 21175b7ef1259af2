// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mode/AppModeController.h"

#include "app/AppConstants.h"
#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/desktop/TaskbarPresence.h"
#include "platform/services/desktop/Tray.h"

#include <QTimer>

namespace scrivlet {

AppModeController::AppModeController(UserDefaults& defaults, TaskbarPresence& presence,
                                     const Tray& tray, Scheduler scheduler)
    : m_defaults(defaults), m_presence(presence), m_tray(tray), m_scheduler(std::move(scheduler))
{
    // An empty scheduler falls back to Qt's single-shot timer with this controller as context, so
    // steps still pending when it is destroyed never run.
    if (!m_scheduler) {
        m_scheduler = [this](int ms, std::function<void()> step) {
            QTimer::singleShot(ms, this, std::move(step));
        };
    }
}

ApplicationType AppModeController::storedType() const
{
    // The stored integer is cast straight to the enum, so 0, 1 and 2 become Dock, MenuBar and
    // DockAndMenuBar.
    return ApplicationType(unsigned(m_defaults.integerValue(app::keys::applicationType)));
}

void AppModeController::setupAppMode()
{
    m_applicationType = storedType();
    // Only MenuBar acts at launch: with a status area the taskbar entry is hidden; without one the
    // flag and a single warning record the fallback.
    if (m_applicationType == ApplicationType::MenuBar) {
        if (m_tray.isAvailable()) {
            m_presence.setShown(false);
        } else {
            m_fallingBack = true;
            Log::warning(app::log::category,
                         QStringLiteral("This desktop has no status area, so Scrivlet stays in "
                                        "the taskbar although it is set to show in the menu bar "
                                        "only"));
        }
    }
    // Observation starts after the launch type is applied, so the first change is compared against
    // that type.
    m_observation = m_defaults.observe(app::keys::applicationType,
                                       [this](const Change&) { applicationTypeChanged(); });
}

void AppModeController::applicationTypeChanged()
{
    const ApplicationType old = m_applicationType;
    m_applicationType = storedType();
    // Only leaving MenuBar acts at once; entering it is left for the next launch.
    if (old == ApplicationType::MenuBar && m_applicationType != ApplicationType::MenuBar)
        showAppInDock();
}

void AppModeController::showAppInDock()
{
    // There is no dock to activate first; the first step only keeps the schedule.
    m_scheduler(0, [this] {
        // With kStepDelayMs at 100, the entry is shown about 100 ms after the zero-delay step and
        // activated about 200 ms after it.
        m_scheduler(kStepDelayMs, [this] {
            m_presence.setShown(true);
            m_scheduler(kStepDelayMs, [this] { m_presence.activate(); });
        });
    });
}

} // namespace scrivlet
