// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/concurrency/SerialQueue.h"

#include "platform/base/concurrency/ThreadHandOff.h"
#include "platform/base/core/Log.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace scrivlet {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

} // namespace

// Shared by the queue and its thread, so that a queue destroyed by its own task can let the
// thread finish with it.
struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    // Ordered by due time, then by the order of posting, so tasks due at once keep their order.
    std::map<std::pair<SteadyTime, std::uint64_t>, std::function<void()>> tasks;
    std::uint64_t nextNumber = 0;
    bool stopping = false;
    bool finished = false;
    std::condition_variable finishedSignal;
    std::thread::id threadId;

    bool post(SteadyTime due, std::function<void()> task)
    {
        {
            const std::lock_guard lock(mutex);
            if (stopping)
                return false;
            ThreadHandOff::give(this);
            tasks.emplace(std::pair(due, nextNumber++), std::move(task));
        }
        wake.notify_one();
        return true;
    }

    void run()
    {
        std::unique_lock lock(mutex);
        threadId = std::this_thread::get_id();
        while (!stopping) {
            if (tasks.empty()) {
                wake.wait(lock);
                continue;
            }
            const auto first = tasks.begin();
            if (first->first.first > std::chrono::steady_clock::now()) {
                wake.wait_until(lock, first->first.first);
                continue;
            }
            std::function<void()> task = std::move(first->second);
            tasks.erase(first);
            lock.unlock();
            ThreadHandOff::take(this);
            task();
            // Whatever the task holds goes before the next one starts.
            task = nullptr;
            lock.lock();
        }
        // Dropped here, on the queue's thread, outside the lock: a dropped task may hold the last
        // reference to something whose end posts to the queue.
        auto dropped = std::move(tasks);
        lock.unlock();
        dropped.clear();
        lock.lock();
        finished = true;
        finishedSignal.notify_all();
    }
};

SerialQueue::SerialQueue(QString label)
    : m_label(std::move(label)), m_state(std::make_shared<State>())
{
    std::thread thread([state = m_state] { state->run(); });
    // Waited for through `finished` in the destructor rather than std::thread::join, so that a
    // queue destroyed on its own thread need not join itself.
    thread.detach();
}

SerialQueue::~SerialQueue()
{
    const bool onOwnThread = isCurrent();
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    if (onOwnThread)
        return;
    // Waits for the running task: the owner may free what that task uses as soon as this returns.
    std::unique_lock lock(m_state->mutex);
    m_state->finishedSignal.wait(lock, [this] { return m_state->finished; });
}

void SerialQueue::async(std::function<void()> task)
{
    m_state->post(std::chrono::steady_clock::now(), std::move(task));
}

void SerialQueue::asyncAfter(Duration delay, std::function<void()> task)
{
    m_state->post(std::chrono::steady_clock::now() + delay, std::move(task));
}

bool SerialQueue::sync(const std::function<void()>& task)
{
    if (isCurrent()) {
        Log::warning(QStringLiteral("scrivlet.concurrency"),
                     QStringLiteral("%1: a task asked to wait for its own queue").arg(m_label));
        return false;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    const bool posted = m_state->post(std::chrono::steady_clock::now(), [&] {
        task();
        const std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    if (!posted)
        return false;
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&done] { return done; });
    return true;
}

bool SerialQueue::isCurrent() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->threadId == std::this_thread::get_id();
}

} // namespace scrivlet
