// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/concurrency/Clock.h"

#include <memory>
#include <vector>

namespace scrivlet {

// A clock that stands still until a test moves it. advance() runs every task that falls due, in
// the order of their times (tasks scheduled at the same time in the order they were scheduled),
// with now() set to each task's time while it runs; tasks scheduled by a task run in the same
// advance when they fall due within it.
//
// Making one installs it as the shared clock; destroying it puts the previous one back.
class ManualClock final : public Clock {
public:
    ManualClock();
    ~ManualClock() override;

    Duration now() const override { return m_now; }
    void advance(Duration by);
    // Runs what is due now (the tasks with a delay of 0).
    void runDue() { advance(Duration(0)); }
    // How many tasks are waiting.
    int pendingCount() const;

protected:
    void start(const std::shared_ptr<Entry>& entry) override;

private:
    struct Pending {
        Duration due;
        quint64 order;
        std::shared_ptr<Entry> entry;
    };

    Duration m_now{0};
    quint64 m_nextOrder = 0;
    std::vector<Pending> m_pending;
    Clock* m_previous = nullptr;
};

} // namespace scrivlet
