// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

namespace scrivlet {

class ClockTimer;

// Time for the program's timing rules (fades, dismiss delays, repeating swaps): "now" and "run
// this after N milliseconds". The program uses the system clock, backed by Qt timers on the main
// thread; tests install a ManualClock and move time forward themselves, so no test sleeps.
//
// Every scheduled task is tied to an owner: it never runs once the owner is destroyed. Main
// thread only.
class Clock {
public:
    using Duration = std::chrono::milliseconds;

    Clock() = default;
    virtual ~Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // The clock in use: the system clock unless a test installed another.
    static Clock& shared();
    // Installs `clock` (not owned) as the shared clock; nullptr puts the system clock back.
    static void setSharedForTesting(Clock* clock);

    // Milliseconds since an arbitrary fixed start; never goes backwards.
    virtual Duration now() const = 0;

    // Runs `task` once, `delay` from now (a delay of 0 is the next turn of the event loop), unless
    // `owner` (may be null: no owner) is destroyed or the timer is cancelled or destroyed first.
    [[nodiscard]] ClockTimer schedule(Duration delay, QObject* owner, std::function<void()> task);
    // Runs `task` every `interval` until the timer is cancelled or destroyed, or `owner` goes.
    [[nodiscard]] ClockTimer scheduleRepeating(Duration interval, QObject* owner,
                                               std::function<void()> task);
    // Like schedule, with no handle: the task runs unless `owner` goes first.
    void callLater(Duration delay, QObject* owner, std::function<void()> task);

    // What an implementation keeps for one scheduled task.
    struct Entry {
        Duration interval{0};
        bool repeats = false;
        bool cancelled = false;
        QPointer<QObject> owner;
        bool hasOwner = false;
        std::function<void()> task;
        // True while the task may still run.
        bool isLive() const { return !cancelled && (!hasOwner || !owner.isNull()); }
    };

protected:
    // Arranges for `entry` to run after entry->interval (again and again when it repeats), for
    // as long as entry->isLive().
    virtual void start(const std::shared_ptr<Entry>& entry) = 0;
    // Called when a timer is cancelled, so the clock can drop its resources.
    virtual void stop(const std::shared_ptr<Entry>& entry);

private:
    friend class ClockTimer;
    std::shared_ptr<Entry> makeEntry(Duration interval, bool repeats, QObject* owner,
                                     std::function<void()> task);
};

// The handle of a scheduled task. Destroying or cancelling it stops the task; an empty handle
// (default-made) is never active. Move-only.
class ClockTimer {
public:
    ClockTimer() = default;
    ~ClockTimer();
    ClockTimer(ClockTimer&& other) noexcept;
    ClockTimer& operator=(ClockTimer&& other) noexcept;
    ClockTimer(const ClockTimer&) = delete;
    ClockTimer& operator=(const ClockTimer&) = delete;

    // True until a one-shot task ran, or the timer was cancelled or its owner went.
    bool isActive() const;
    void cancel();

private:
    friend class Clock;
    ClockTimer(Clock* clock, std::shared_ptr<Clock::Entry> entry);

    Clock* m_clock = nullptr;
    std::shared_ptr<Clock::Entry> m_entry;
};

} // namespace scrivlet
