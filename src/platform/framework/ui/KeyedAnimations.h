// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/concurrency/Clock.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace scrivlet {

// One basic animation of a number from `from` to `to` over `duration`, linear or easing out.
// `stopped` is told whether it ran to its end (true) or was removed or replaced before (false).
struct BasicAnimation {
    // How the value moves over the duration. EaseOut is the cubic Bézier (0, 0, 0.58, 1) that
    // desktop animation systems call ease-out: fast at first, settling gently.
    enum class Timing { Linear, EaseOut };

    double from = 0.0;
    double to = 0.0;
    Clock::Duration duration{0};
    std::function<void(bool finished)> stopped;
    Timing timing = Timing::Linear;

    // The share of the way from `from` to `to` at `elapsed` (0 … 1) of the duration.
    static double progress(Timing timing, double elapsed);
};

// The animations of one animated object, keyed by name ("opacity", "scale"), as a layer keeps
// them: adding an animation under a key that has one replaces it, and the replaced animation
// stops with finished = false, before the new one starts. Removal reports the same. While an
// animation runs, `apply(key, value)` receives its presentation value about sixty times a
// second and once more at its end (the value `to`); when it stops, the owner's model value shows
// again, so the owner sets the model value itself (usually to `to`) when it adds the animation.
//
// Time comes from the shared Clock, so tests drive the animations with a ManualClock. Stop
// handlers run after the animation left the set, so a handler may add or remove animations.
// Destroying the set stops everything silently (no handler runs). Main thread only.
class KeyedAnimations {
public:
    using Apply = std::function<void(const QString& key, double value)>;

    // `owner` bounds the frame timers' lifetime (may be null); `apply` shows values.
    KeyedAnimations(QObject* owner, Apply apply);
    ~KeyedAnimations();
    KeyedAnimations(const KeyedAnimations&) = delete;
    KeyedAnimations& operator=(const KeyedAnimations&) = delete;

    void add(const QString& key, BasicAnimation animation);
    // Stops the animation under `key`, if any, reporting finished = false.
    void remove(const QString& key);
    void removeAll();

    bool has(const QString& key) const { return m_running.count(key) != 0; }
    // The value the running animation under `key` shows now; nullopt when none runs.
    std::optional<double> presentationValue(const QString& key) const;

    // The interval of the frame updates.
    static constexpr Clock::Duration frameInterval{16};

private:
    struct Running {
        BasicAnimation animation;
        Clock::Duration start{0};
        ClockTimer frames;
        ClockTimer end;
        quint64 generation = 0;
    };

    void frame(const QString& key);
    void finish(const QString& key, quint64 generation);
    void stop(const QString& key, bool finished);
    double valueAt(const Running& running, Clock::Duration now) const;

    QObject* m_owner;
    Apply m_apply;
    std::map<QString, Running> m_running;
    quint64 m_nextGeneration = 0;
};

} // namespace scrivlet
