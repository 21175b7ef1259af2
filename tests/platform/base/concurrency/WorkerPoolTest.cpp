// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/concurrency/WorkerPool.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace scrivlet;

TEST(WorkerPool, RunsInTheBackgroundAndDeliversOnTheMainThread)
{
    // A pool of its own, so waitForDone covers only this test's jobs.
    WorkerPool pool;
    QObject receiver;
    QThread* jobThread = nullptr;
    QThread* deliveryThread = nullptr;
    int delivered = 0;
    pool.run(
        &receiver,
        [&jobThread] {
            jobThread = QThread::currentThread();
            // 6 * 7 = 42, the value the delivery must pass on.
            return 6 * 7;
        },
        [&](int result) {
            deliveryThread = QThread::currentThread();
            delivered = result;
        });
    // The delivery runs on the main thread, which is this test's thread. Because `delivered` is
    // checked right after, waitForDone must also let pending deliveries run.
    pool.waitForDone();
    EXPECT_EQ(delivered, 42);
    EXPECT_NE(jobThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(deliveryThread, QCoreApplication::instance()->thread());
}

TEST(WorkerPool, DropsResultsForAReceiverThatIsGone)
{
    WorkerPool pool;
    auto receiver = std::make_unique<QObject>();
    auto survivor = std::make_unique<QObject>();
    std::vector<int> delivered;
    pool.run(
        receiver.get(), [] { return 1; }, [&](int r) { delivered.push_back(r); });
    pool.run(
        survivor.get(), [] { return 2; }, [&](int r) { delivered.push_back(r); });
    // Both jobs may already be done, but the destroyed receiver's result (1) is dropped, while the
    // survivor's (2) still arrives.
    receiver.reset(); // before the main thread gets to the deliveries
    pool.waitForDone();
    EXPECT_EQ(delivered, std::vector<int>{2});
}

TEST(WorkerPool, WaitForDoneAlsoWaitsForJobsThatDeliveriesStart)
{
    WorkerPool pool;
    QObject receiver;
    std::vector<int> delivered;
    pool.run(
        &receiver, [] { return 1; },
        [&](int r) {
            delivered.push_back(r);
            // This second job is started from inside a delivery. Since `delivered` ends as {1, 2},
            // waitForDone also waits for it and for its own delivery.
            pool.run(
                &receiver, [] { return 2; }, [&](int r2) { delivered.push_back(r2); });
        });
    pool.waitForDone();
    EXPECT_EQ(delivered, (std::vector<int>{1, 2}));
}
