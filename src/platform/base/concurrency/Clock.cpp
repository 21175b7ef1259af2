// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/concurrency/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace scrivlet {

namespace {

// The program's clock: a monotonic elapsed timer for now(), one Qt timer per scheduled task.
class SystemClock final : public Clock {
public:
    SystemClock() { m_elapsed.start(); }

    Duration now() const override { return Duration(m_elapsed.elapsed()); }

protected:
    void start(const std::shared_ptr<Entry>& entry) override
    {
        // The timer belongs to the owner (or to the application), so it dies with it; the clock
        // keeps a guarded pointer to stop it on cancel. The timer holds the entry itself: a task
        // scheduled without a handle (callLater) has nobody else to keep it until it runs.
        QObject* context = entry->hasOwner ? entry->owner.data() : QCoreApplication::instance();
        auto* timer = new QTimer(context);
        timer->setSingleShot(!entry->repeats);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [e = entry, timer] {
            if (!e->isLive()) {
                timer->deleteLater();
                return;
            }
            if (!e->repeats) {
                e->cancelled = true; // ran: no longer active
                timer->deleteLater();
            }
            // A copy: the task may cancel or replace the timer that runs it.
            const std::function<void()> task = e->task;
            task();
        });
        m_timers.push_back({entry, timer});
        prune();
        timer->start(int(entry->interval.count()));
    }

    void stop(const std::shared_ptr<Entry>& entry) override
    {
        for (auto& running : m_timers) {
            if (running.entry.lock() == entry && running.timer)
                running.timer->deleteLater();
        }
        prune();
    }

private:
    struct Running {
        std::weak_ptr<Entry> entry;
        QPointer<QTimer> timer;
    };

    void prune()
    {
        std::erase_if(m_timers, [](const Running& r) {
            const auto e = r.entry.lock();
            return !r.timer || !e || !e->isLive();
        });
    }

    QElapsedTimer m_elapsed;
    std::vector<Running> m_timers;
};

Clock* g_testClock = nullptr;

} // namespace

Clock::~Clock() = default;

Clock& Clock::shared()
{
    if (g_testClock)
        return *g_testClock;
    static SystemClock system;
    return system;
}

void Clock::setSharedForTesting(Clock* clock)
{
    g_testClock = clock;
}

void Clock::stop(const std::shared_ptr<Entry>& /*entry*/) {}

std::shared_ptr<Clock::Entry> Clock::makeEntry(Duration interval, bool repeats, QObject* owner,
                                               std::function<void()> task)
{
    auto entry = std::make_shared<Entry>();
    entry->interval = std::max(interval, Duration(0));
    entry->repeats = repeats;
    entry->owner = owner;
    entry->hasOwner = owner != nullptr;
    entry->task = std::move(task);
    return entry;
}

ClockTimer Clock::schedule(Duration delay, QObject* owner, std::function<void()> task)
{
    auto entry = makeEntry(delay, false, owner, std::move(task));
    start(entry);
    return ClockTimer(this, entry);
}

ClockTimer Clock::scheduleRepeating(Duration interval, QObject* owner, std::function<void()> task)
{
    // A repeating task of period 0 would never let time move on.
    auto entry = makeEntry(std::max(interval, Duration(1)), true, owner, std::move(task));
    start(entry);
    return ClockTimer(this, entry);
}

void Clock::callLater(Duration delay, QObject* owner, std::function<void()> task)
{
    start(makeEntry(delay, false, owner, std::move(task)));
}

ClockTimer::ClockTimer(Clock* clock, std::shared_ptr<Clock::Entry> entry)
    : m_clock(clock), m_entry(std::move(entry))
{
}

ClockTimer::~ClockTimer()
{
    cancel();
}

ClockTimer::ClockTimer(ClockTimer&& other) noexcept
    : m_clock(std::exchange(other.m_clock, nullptr)), m_entry(std::move(other.m_entry))
{
}

ClockTimer& ClockTimer::operator=(ClockTimer&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_clock = std::exchange(other.m_clock, nullptr);
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

bool ClockTimer::isActive() const
{
    return m_entry && m_entry->isLive();
}

void ClockTimer::cancel()
{
    if (!m_entry)
        return;
    const std::shared_ptr<Clock::Entry> entry = std::move(m_entry);
    m_entry.reset();
    const bool wasLive = entry->isLive();
    entry->cancelled = true;
    if (wasLive && m_clock)
        m_clock->stop(entry);
    m_clock = nullptr;
}

} // namespace scrivlet
