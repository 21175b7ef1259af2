// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace scrivlet {

// One thread that runs its tasks one after another, in the order they are due: what a job needs
// whose steps must never overlap (a screen recording's set-up, frames, stop and clean-up). Tasks
// posted with no delay run in the order posted; a delayed task runs once its time has come, after
// the tasks that were due before it.
//
// Destroying the queue drops the tasks that have not started and waits for the running one to
// end, unless the queue is destroyed by its own task: its thread then ends after that task.
// Anything a task needs must therefore be kept alive by the task itself (a shared pointer it
// holds), never by the queue's owner alone.
class SerialQueue {
public:
    using Duration = std::chrono::milliseconds;

    explicit SerialQueue(QString label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    QString label() const { return m_label; }

    // Runs `task` on the queue's thread as soon as the tasks before it are done.
    void async(std::function<void()> task);
    // Runs `task` on the queue's thread `delay` from now.
    void asyncAfter(Duration delay, std::function<void()> task);
    // Runs `task` on the queue's thread and waits for it. Called from a task of this queue, it
    // would wait for itself for ever: it refuses, runs nothing, logs a warning and returns false.
    bool sync(const std::function<void()>& task);

    // Whether the caller is running on this queue's thread.
    bool isCurrent() const;

private:
    struct State;
    QString m_label;
    std::shared_ptr<State> m_state;
};

} // namespace scrivlet
