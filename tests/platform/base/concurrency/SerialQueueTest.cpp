// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/concurrency/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace scrivlet;
using namespace std::chrono_literals;

namespace {

// Blocks until released, so a test can hold the queue's thread inside one task.
class Gate {
public:
    // Sets the flag under the lock, then wakes every waiter. Nothing closes the gate again, so a
    // wait() that begins after open() returns at once.
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_signal.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        // The predicate re-checks the flag after each wake-up, so a spurious wake-up cannot let a
        // waiter through early.
        m_signal.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    bool m_open = false;
};

} // namespace

TEST(SerialQueue, RunsTasksInOrderOnOneThreadOfItsOwn)
{
    SerialQueue queue(QStringLiteral("test.order"));
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 50; ++i)
        queue.async([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            EXPECT_TRUE(queue.isCurrent());
        });
    // An empty sync task queues behind the 50 async tasks, so when it returns true all of them
    // have run. Only after that does the test read `order` and `threads`.
    ASSERT_TRUE(queue.sync([] {}));
    ASSERT_EQ(order.size(), 50U);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[size_t(i)], i);
        EXPECT_EQ(threads[size_t(i)], threads.front());
    }
    // The tasks ran on the queue's own thread, not on the thread that posted them.
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(queue.label(), QStringLiteral("test.order"));
}

TEST(SerialQueue, TasksPostedFromManyThreadsNeverOverlap)
{
    SerialQueue queue(QStringLiteral("test.overlap"));
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    // A plain int that the tasks change without a lock: it reaches 800 only if the tasks never
    // overlap.
    int count = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                queue.async([&] {
                    // fetch_add returns the earlier value, so anything but 0 means another task
                    // was still inside.
                    if (inside.fetch_add(1) != 0)
                        ++overlaps;
                    ++count;
                    inside.fetch_sub(1);
                });
        });
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(queue.sync([] {}));
    EXPECT_EQ(count, 800);
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(SerialQueue, ADelayedTaskRunsWhenDueAfterTheTasksDueBeforeIt)
{
    SerialQueue queue(QStringLiteral("test.delay"));
    Gate ran;
    std::vector<int> order;
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration delayedAt{};
    // Posted in the order 60ms, 20ms, then at once. The expected order 0, 1, 2 shows the queue
    // runs tasks by due time, not by posting order.
    queue.asyncAfter(60ms, [&] {
        delayedAt = std::chrono::steady_clock::now() - start;
        order.push_back(2);
        ran.open();
    });
    queue.asyncAfter(20ms, [&] { order.push_back(1); });
    queue.async([&] { order.push_back(0); });
    // The gate opens in the last task, so `order` is complete once this returns.
    ran.wait();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_GE(delayedAt, 60ms);
}

TEST(SerialQueue, SyncWaitsForItsTaskAndRefusesOnItsOwnThread)
{
    SerialQueue queue(QStringLiteral("test.sync"));
    int value = 0;
    queue.async([&] { value = 1; });
    ASSERT_TRUE(queue.sync([&] { value *= 10; }));
    EXPECT_EQ(value, 10);

    // From its own task a sync would wait for itself: it runs nothing and says so at once.
    bool nestedResult = true;
    bool nestedRan = false;
    // The nested call runs on the queue's own thread. It must return false and never run its task,
    // because a blocking sync there would wait for itself.
    ASSERT_TRUE(queue.sync([&] { nestedResult = queue.sync([&] { nestedRan = true; }); }));
    EXPECT_FALSE(nestedResult);
    EXPECT_FALSE(nestedRan);
}

TEST(SerialQueue, DestroyingItWaitsForTheRunningTaskAndDropsTheRest)
{
    auto queue = std::make_unique<SerialQueue>(QStringLiteral("test.end"));
    Gate started;
    Gate release;
    std::atomic<bool> finished{false};
    // The pending task captures the only strong reference. Once `pending` has expired, the dropped
    // task was destroyed, not just skipped.
    auto heldByPending = std::make_shared<int>(0);
    const std::weak_ptr<int> pending = heldByPending;
    bool pendingRan = false;
    queue->async([&] {
        started.open();
        release.wait();
        finished = true;
    });
    // An hour's delay keeps this task waiting when the queue is destroyed.
    queue->asyncAfter(1h, [held = std::move(heldByPending), &pendingRan] { pendingRan = true; });
    started.wait();
    // reset() blocks in the destructor until the running task finishes, so that task must be
    // released from another thread. `finished` can only be true afterwards if the destructor
    // waited.
    std::thread releaser([&] { release.open(); });
    queue.reset();
    releaser.join();
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(pendingRan);
    EXPECT_TRUE(pending.expired());
}

TEST(SerialQueue, ATaskMayDestroyItsOwnQueue)
{
    // The task holds its own copy of `owner`, so the holder outlives the reset done from inside
    // the task on the queue's thread.
    auto owner = std::make_shared<std::unique_ptr<SerialQueue>>(
        std::make_unique<SerialQueue>(QStringLiteral("test.self")));
    Gate done;
    SerialQueue* queue = owner->get();
    queue->async([owner, &done] {
        owner->reset();
        done.open();
    });
    done.wait();
    EXPECT_EQ(*owner, nullptr);
}
