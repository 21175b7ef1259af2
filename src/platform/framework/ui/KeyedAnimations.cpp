// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/ui/KeyedAnimations.h"

#include <algorithm>

namespace scrivlet {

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
    const double t =
        std::clamp(double((now - running.start).count()) / double(a.duration.count()), 0.0, 1.0);
    return a.from + (a.to - a.from) * t;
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
