// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/mode/ApplicationType.h"
#include "platform/base/core/Observable.h"

#include <QObject>

#include <functional>

namespace scrivlet {

class Tray;
class TaskbarPresence;
class UserDefaults;

// Applies the application type. At launch, type 1 keeps the program out of the taskbar (the
// status item is its only entry point). Leaving type 1 while the program runs brings it back
// into the taskbar and to the front, in steps 0.1 s apart; entering type 1 while it runs changes
// nothing until the next launch, so applicationType() can then differ from what the desktop
// shows.
//
// A desktop without a status area cannot host a program that lives only there: type 1 then keeps
// the program in the taskbar, and says so once.
class AppModeController final : public QObject {
public:
    // Runs `step` after `ms` milliseconds on the main thread; tests install their own.
    using Scheduler = std::function<void(int ms, std::function<void()> step)>;

    static constexpr int kStepDelayMs = 100;

    AppModeController(UserDefaults& defaults, TaskbarPresence& presence, const Tray& tray,
                      Scheduler scheduler = {});

    // Reads the stored type, applies it, and starts following its changes.
    void setupAppMode();
    // Brings the program back into the taskbar and activates it.
    void showAppInDock();

    ApplicationType applicationType() const { return m_applicationType; }
    // Whether type 1 was asked for on a desktop without a status area.
    bool isFallingBackToTaskbar() const { return m_fallingBack; }

private:
    void applicationTypeChanged();
    ApplicationType storedType() const;

    UserDefaults& m_defaults;
    TaskbarPresence& m_presence;
    const Tray& m_tray;
    Scheduler m_scheduler;
    ApplicationType m_applicationType = ApplicationType::DockAndMenuBar;
    bool m_fallingBack = false;
    Observation m_observation;
};

} // namespace scrivlet
