// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/ui/KeyedAnimations.h"

#include <algorithm>

namespace scrivlet {

namespace {

// One coordinate of a cubic Bézier from 0 to 1 with control values c1 and c2, at parameter u.
double bezier(double c1, double c2, double u)
{
    const double v = 1 - u;
    return 3 * v * v * u * c1 + 3 * v * u * u * c2 + u * u * u;
}

} // namespace

double BasicAnimation::progress(Timing timing, double elapsed)
{
    const double x = std::clamp(elapsed, 0.0, 1.0);
    if (timing == Timing::Linear)
        return x;
    // The curve's x grows monotonically with its parameter: find the parameter for the elapsed
    // time by bisection (well below a thousandth of a pixel after 40 halvings), then read y.
    constexpr double x1 = 0.0;
    constexpr double x2 = 0.58;
    constexpr double y1 = 0.0;
    constexpr double y2 = 1.0;
    double low = 0.0;
    double high = 1.0;
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        (bezier(x1, x2, mid) < x ? low : high) = mid;
    }
    return bezier(y1, y2, (low + high) / 2);
}

KeyedAnimations::KeyedAnimations(QObject* owner, Apply apply)
    : m_owner(owner), m_apply(std::move(apply))
{
}

KeyedAnimations::~KeyedAnimations() = default;

void KeyedAnimations::add(const QString& key, BasicAnimation animation)
{
    remove(key);
    Clock& clock = Clock::shared();
    Running running;
    running.animation = std::move(animation);
    running.start = clock.now();
    running.generation = ++m_nextGeneration;
    const quint64 generation = running.generation;
    running.frames = clock.scheduleRepeating(frameInterval, m_owner, [this, key] { frame(key); });
    running.end = clock.schedule(running.animation.duration, m_owner,
                                 [this, key, generation] { finish(key, generation); });
    m_running[key] = std::move(running);
    if (m_apply)
        m_apply(key, m_running[key].animation.from);
}

void KeyedAnimations::remove(const QString& key)
{
    if (has(key))
        stop(key, false);
}

void KeyedAnimations::removeAll()
{
    while (!m_running.empty())
        stop(m_running.begin()->first, false);
}

std::optional<double> KeyedAnimations::presentationValue(const QString& key) const
{
    const auto it = m_running.find(key);
    if (it == m_running.end())
        return std::nullopt;
    return valueAt(it->second, Clock::shared().now());
}

double KeyedAnimations::valueAt(const Running& running, Clock::Duration now) const
{
    const BasicAnimation& a = running.animation;
    if (a.duration.count() <= 0)
        return a.to;
    const double elapsed = double((now - running.start).count()) / double(a.duration.count());
    return a.from + (a.to - a.from) * BasicAnimation::progress(a.timing, elapsed);
}

void KeyedAnimations::frame(const QString& key)
{
    const auto it = m_running.find(key);
    if (it != m_running.end() && m_apply)
        m_apply(key, valueAt(it->second, Clock::shared().now()));
}

void KeyedAnimations::finish(const QString& key, quint64 generation)
{
    const auto it = m_running.find(key);
    if (it == m_running.end() || it->second.generation != generation)
        return;
    if (m_apply)
        m_apply(key, it->second.animation.to);
    stop(key, true);
}

void KeyedAnimations::stop(const QString& key, bool finished)
{
    const auto it = m_running.find(key);
    if (it == m_running.end())
        return;
    // Out of the set first: the handler may add a new animation under the same key.
    const std::function<void(bool)> stopped = std::move(it->second.animation.stopped);
    m_running.erase(it);
    if (stopped)
        stopped(finished);
}

} // namespace scrivlet
