// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/async/Disposable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace scrivlet;

TEST(DisposableTest, RunsCleanupsOnceLatestFirst)
{
    Disposable d;
    std::vector<int> order;
    d.addCleanup([&] { order.push_back(1); });
    d.addCleanup([&] { order.push_back(2); });
    EXPECT_FALSE(d.isDisposed());
    // A copy shares its state: disposing both runs the two cleanups once between them, latest
    // first, and not once per copy.
    Disposable copy = d;
    copy.dispose();
    d.dispose();
    EXPECT_TRUE(d.isDisposed());
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    // Added too late: runs at once.
    d.addCleanup([&] { order.push_back(3); });
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

TEST(DisposableTest, AParentDisposesItsChildrenButNotTheOtherWayRound)
{
    Disposable parent;
    Disposable child;
    Disposable other;
    parent.add(child);
    parent.add(other);
    // Disposing a child reaches neither its parent nor its sibling.
    child.dispose();
    EXPECT_FALSE(parent.isDisposed());
    EXPECT_FALSE(other.isDisposed());
    parent.dispose();
    EXPECT_TRUE(other.isDisposed());
    // Adding a child to a disposed parent disposes it.
    Disposable late;
    parent.add(late);
    EXPECT_TRUE(late.isDisposed());
}

TEST(DisposableTest, DisposedFromManyThreadsCleansUpOnce)
{
    for (int round = 0; round < 50; ++round) {
        Disposable d;
        std::atomic<int> runs{0};
        d.addCleanup([&] { ++runs; });
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([d] { d.dispose(); });
        for (auto& t : threads)
            t.join();
        ASSERT_EQ(runs.load(), 1);
    }
}
