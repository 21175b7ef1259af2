// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/concurrency/ManualClock.h"

#include <algorithm>

namespace scrivlet {

ManualClock::ManualClock() : m_previous(&Clock::shared())
{
    Clock::setSharedForTesting(this);
}

ManualClock::~ManualClock()
{
    // Nothing waits on a clock that is gone: a timer that outlives it (held by an object the test
    // keeps longer) is over, and cancelling it later does not reach back here.
    for (const Pending& pending : m_pending)
        pending.entry->cancelled = true;
    // The system clock is never installed through the test hook; anything else was.
    Clock::setSharedForTesting(nullptr);
    if (m_previous != &Clock::shared())
        Clock::setSharedForTesting(m_previous);
}

void ManualClock::start(const std::shared_ptr<Entry>& entry)
{
    m_pending.push_back({m_now + entry->interval, m_nextOrder++, entry});
}

int ManualClock::pendingCount() const
{
    return int(std::count_if(m_pending.begin(), m_pending.end(),
                             [](const Pending& p) { return p.entry->isLive(); }));
}

void ManualClock::advance(Duration by)
{
    const Duration target = m_now + std::max(by, Duration(0));
    for (;;) {
        std::erase_if(m_pending, [](const Pending& p) { return !p.entry->isLive(); });
        auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                     [](const Pending& a, const Pending& b) {
                                         return a.due != b.due ? a.due < b.due : a.order < b.order;
                                     });
        if (next == m_pending.end() || next->due > target)
            break;
        const Pending due = *next;
        m_pending.erase(next);
        m_now = due.due;
        if (due.entry->repeats)
            m_pending.push_back({m_now + due.entry->interval, m_nextOrder++, due.entry});
        else
            due.entry->cancelled = true; // ran: no longer active
        const std::function<void()> task = due.entry->task;
        task();
    }
    m_now = target;
}

} // namespace scrivlet
