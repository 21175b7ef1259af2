// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/concurrency/ParallelJobs.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

using namespace scrivlet;

TEST(ParallelJobs, RunsEveryJobOnceAndReturnsWhenAllAreDone)
{
    // The batch sizes include an empty one, which must still return, and one with many more jobs
    // than threads.
    for (const size_t count : {size_t(0), size_t(1), size_t(2), size_t(97)}) {
        std::vector<std::atomic<int>> runs(count);
        std::vector<ParallelJobs::Job> jobs;
        for (size_t i = 0; i < count; ++i)
            jobs.push_back([&runs, i] {
                // The short sleep keeps each job running long enough for jobs on different threads
                // to overlap.
                QThread::usleep(100);
                ++runs[i];
            });
        // run returns only after every job has finished, so the counts can be checked straight
        // away.
        ParallelJobs::run(jobs);
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "job " << i << " of " << count;
    }
}

TEST(ParallelJobs, SharesTheWorkBetweenTheCallerAndTheWorkers)
{
    // With a single thread the two jobs below would wait on each other forever.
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
            // Spinning until both jobs have started means one thread running them in turn would
            // never get past the first.
            while (waiting.load() < 2)
                QThread::yieldCurrentThread();
        });
    ParallelJobs::run(jobs);
    EXPECT_EQ(threads.size(), 2u);
    // One of the two threads that took jobs is the calling thread itself.
    EXPECT_TRUE(threads.contains(QThread::currentThread()));
}
