// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/concurrency/ParallelJobs.h"

#include "platform/base/concurrency/WorkerPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace scrivlet;

TEST(ParallelJobs, RunsEveryJobOnceAndReturnsWhenAllAreDone)
{
    for (const size_t count : {size_t(0), size_t(1), size_t(2), size_t(97)}) {
        std::vector<std::atomic<int>> runs(count);
        std::vector<ParallelJobs::Job> jobs;
        for (size_t i = 0; i < count; ++i)
            jobs.push_back([&runs, i] {
                QThread::usleep(100);
                ++runs[i];
            });
        ParallelJobs::run(jobs);
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "job " << i << " of " << count;
    }
}

TEST(ParallelJobs, SharesTheWorkBetweenTheCallerAndTheWorkers)
{
    if (ParallelJobs::concurrency() < 2)
        GTEST_SKIP() << "one processor";
    std::mutex mutex;
    std::set<QThread*> threads;
    std::atomic<int> waiting{0};
    // Each of the first two jobs waits until the other has started: the batch finishes only if
    // two threads take jobs at once.
    std::vector<ParallelJobs::Job> jobs;
    for (int i = 0; i < 2; ++i)
        jobs.push_back([&] {
            {
                std::lock_guard lock(mutex);
                threads.insert(QThread::currentThread());
            }
            ++waiting;
            while (waiting.load() < 2)
                QThread::yieldCurrentThread();
        });
    ParallelJobs::run(jobs);
    EXPECT_EQ(threads.size(), 2u);
    EXPECT_TRUE(threads.contains(QThread::currentThread()));
}

TEST(ParallelJobs, ResultsWrittenByTheJobsAreVisibleWhenRunReturns)
{
    // Plain (not atomic) results: run() must order every job's writes before its return.
    for (int round = 0; round < 20; ++round) {
        std::vector<std::vector<int>> results(64);
        std::vector<ParallelJobs::Job> jobs;
        for (size_t i = 0; i < results.size(); ++i)
            jobs.push_back([&results, i, round] { results[i].assign(100, int(i) * 1000 + round); });
        ParallelJobs::run(jobs);
        for (size_t i = 0; i < results.size(); ++i)
            ASSERT_EQ(results[i], std::vector<int>(100, int(i) * 1000 + round)) << "job " << i;
    }
}

TEST(ParallelJobs, BatchesStartedFromJobsRunToTheEnd)
{
    // Each job of the outer batch runs a batch of its own on whatever thread it landed on, while
    // the outer batch holds the other threads.
    constexpr size_t kOuter = 16;
    constexpr size_t kInner = 24;
    std::vector<std::atomic<int>> runs(kOuter * kInner);
    std::vector<ParallelJobs::Job> outer;
    for (size_t o = 0; o < kOuter; ++o)
        outer.push_back([&runs, o] {
            std::vector<ParallelJobs::Job> inner;
            for (size_t i = 0; i < kInner; ++i)
                inner.push_back([&runs, o, i] {
                    QThread::usleep(50);
                    ++runs[o * kInner + i];
                });
            ParallelJobs::run(inner);
        });
    ParallelJobs::run(outer);
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].load(), 1) << "job " << i;
}

// Background jobs that hold some of the program's worker threads until told to finish, as a long
// export would.
class BusyWorkers : public ::testing::Test {
protected:
    // Starts `count` background jobs and waits until every one of them holds its thread.
    void occupy(int count)
    {
        for (int i = 0; i < count; ++i)
            WorkerPool::shared().run(
                &m_receiver,
                [this] {
                    m_started.release();
                    // A broken pool must fail the test, not hang it.
                    return m_release.tryAcquire(1, kPatienceMs);
                },
                [this](bool released) { m_allReleased = m_allReleased && released; });
        ASSERT_TRUE(m_started.tryAcquire(count, kPatienceMs)) << "the background jobs never ran";
        m_occupied += count;
    }
    // Lets `count` of the background jobs finish.
    void release(int count) { m_release.release(count); }

    void TearDown() override
    {
        release(m_occupied);
        WorkerPool::shared().waitForDone();
        EXPECT_TRUE(m_allReleased) << "a background job gave up waiting";
    }

    static constexpr int kPatienceMs = 10000;
    QObject m_receiver;
    QSemaphore m_started;
    QSemaphore m_release;
    int m_occupied = 0;
    bool m_allReleased = true;
};

TEST_F(BusyWorkers, TheCallerRunsTheWholeBatchInOrderWhenEveryThreadIsBusy)
{
    occupy(WorkerPool::threads().maxThreadCount());
    std::vector<int> order;
    std::vector<QThread*> threads;
    std::vector<ParallelJobs::Job> jobs;
    for (int i = 0; i < 40; ++i)
        jobs.push_back([&, i] {
            order.push_back(i); // the caller alone runs them, so no lock is needed
            threads.push_back(QThread::currentThread());
        });
    ParallelJobs::run(jobs);
    std::vector<int> expected(40);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(threads, std::vector<QThread*>(40, QThread::currentThread()));
}

TEST_F(BusyWorkers, AThreadThatComesFreeJoinsTheBatchBeforeQueuedBackgroundJobs)
{
    if (ParallelJobs::concurrency() < 2)
        GTEST_SKIP() << "one processor";
    occupy(WorkerPool::threads().maxThreadCount());
    std::mutex mutex;
    std::vector<std::string> events;
    const auto record = [&](const std::string& event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
    };
    // Queued behind the busy threads, at the background jobs' priority.
    WorkerPool::shared().run(
        &m_receiver,
        [&] {
            record("background job");
            return 0;
        },
        [](int) {});

    // The first job waits for the second to start: the batch can finish early only if a helper
    // gets the thread that comes free.
    QSemaphore secondStarted;
    std::vector<ParallelJobs::Job> jobs{[&] {
                                            record("first job");
                                            if (!secondStarted.tryAcquire(1, kPatienceMs))
                                                record("no helper came");
                                        },
                                        [&] {
                                            record("second job");
                                            secondStarted.release();
                                        }};
    std::thread caller([&] { ParallelJobs::run(jobs); });
    // Frees one thread once the batch's helpers are queued, i.e. once the caller took a job.
    while ([&] {
        std::lock_guard lock(mutex);
        return events.empty();
    }())
        QThread::yieldCurrentThread();
    release(1);
    caller.join();
    // The background job records into this test's locals: it must be done before they go.
    release(m_occupied);
    m_occupied = 0;
    WorkerPool::shared().waitForDone();
    std::lock_guard lock(mutex);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], "first job");
    EXPECT_EQ(events[1], "second job");
}
