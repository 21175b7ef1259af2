// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/concurrency/ManualClock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace scrivlet {
namespace {

using std::chrono::milliseconds;

TEST(ManualClock, RunsTasksInTheOrderOfTheirTimesWithNowAtEachTime)
{
    // Time moves only when advance is called, and a task is due at the time it was scheduled plus
    // its delay.
    ManualClock clock;
    std::vector<std::pair<int, qint64>> ran;
    const auto record = [&](int id) {
        return [&, id] { ran.emplace_back(id, clock.now().count()); };
    };
    // Tasks are scheduled out of time order; the two due at 100 ms run in the order they were
    // scheduled.
    ClockTimer late = clock.schedule(milliseconds(300), nullptr, record(3));
    ClockTimer early = clock.schedule(milliseconds(100), nullptr, record(1));
    ClockTimer sameTime = clock.schedule(milliseconds(100), nullptr, record(2));

    clock.advance(milliseconds(99));
    EXPECT_TRUE(ran.empty());
    // This reaches 349 ms and passes both due times, yet each task reads now() as its own due time
    // rather than 349.
    clock.advance(milliseconds(250));
    EXPECT_EQ(ran, (std::vector<std::pair<int, qint64>>{{1, 100}, {2, 100}, {3, 300}}));
    EXPECT_EQ(clock.now(), milliseconds(349));
    EXPECT_FALSE(early.isActive()) << "a one-shot task is over once it ran";
}

TEST(ManualClock, CancelledDestroyedOrOrphanedTasksNeverRun)
{
    ManualClock clock;
    int runs = 0;
    // Three ways to stop a task: cancel, destroying the ClockTimer at the end of the block, and
    // destroying the owner QObject; callLater hands back no timer, so only the owner's deletion
    // can stop it.
    ClockTimer cancelled = clock.schedule(milliseconds(10), nullptr, [&] { ++runs; });
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isActive());
    {
        ClockTimer dropped = clock.schedule(milliseconds(10), nullptr, [&] { ++runs; });
    }
    auto owner = std::make_unique<QObject>();
    ClockTimer orphaned = clock.schedule(milliseconds(10), owner.get(), [&] { ++runs; });
    clock.callLater(milliseconds(10), owner.get(), [&] { ++runs; });
    owner.reset();
    EXPECT_FALSE(orphaned.isActive());

    clock.advance(milliseconds(50));
    EXPECT_EQ(runs, 0);
    // A pending count of zero shows the stopped tasks were removed, not just skipped when due.
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(ManualClock, RepeatingTasksAndTasksScheduledByTasks)
{
    ManualClock clock;
    std::vector<qint64> ticks;
    // A repeating task falls due every 1300 ms from now, so within 4000 ms it runs at 1300, 2600
    // and 3900.
    ClockTimer repeating = clock.scheduleRepeating(milliseconds(1300), nullptr,
                                                   [&] { ticks.push_back(clock.now().count()); });
    std::vector<qint64> chained;
    ClockTimer second;
    // A zero delay is due at once and runs on runDue without any advance; the task it schedules is
    // due at that moment plus 50 ms.
    ClockTimer first = clock.schedule(milliseconds(0), nullptr, [&] {
        chained.push_back(clock.now().count());
        // The new timer is kept in second because a ClockTimer that is destroyed cancels its task.
        second = clock.schedule(milliseconds(50), nullptr,
                                [&] { chained.push_back(clock.now().count()); });
    });

    clock.runDue();
    EXPECT_EQ(chained, (std::vector<qint64>{0}));
    clock.advance(milliseconds(4000));
    EXPECT_EQ(chained, (std::vector<qint64>{0, 50}));
    EXPECT_EQ(ticks, (std::vector<qint64>{1300, 2600, 3900}));
    repeating.cancel();
    // Once the repeating task is cancelled, further time adds no ticks.
    clock.advance(milliseconds(4000));
    EXPECT_EQ(ticks.size(), 3u);
}

TEST(ManualClock, IsTheSharedClockWhileItLives)
{
    // Clock::shared() gives the most recently created ManualClock still alive, returning to the
    // one before it as each is destroyed, and to the system clock when none is left.
    Clock* system = &Clock::shared();
    {
        ManualClock outer;
        EXPECT_EQ(&Clock::shared(), &outer);
        {
            ManualClock inner;
            EXPECT_EQ(&Clock::shared(), &inner);
        }
        EXPECT_EQ(&Clock::shared(), &outer);
    }
    EXPECT_EQ(&Clock::shared(), system);
}

// A document made in a test keeps its draft timer until the test's tear-down closes it, after the
// test's clock is gone.
TEST(ManualClock, ATimerThatOutlivesItsClockIsOverAndCancelsWithoutIt)
{
    ClockTimer outliving;
    {
        ManualClock clock;
        outliving = clock.schedule(milliseconds(100), nullptr, [] {});
        EXPECT_TRUE(outliving.isActive());
    }
    // With its clock gone the timer reports inactive, and cancel still returns normally.
    EXPECT_FALSE(outliving.isActive());
    outliving.cancel();
}

TEST(SystemClock, RunsATaskOnTheEventLoopAndHonoursCancel)
{
    // No ManualClock is alive here, so this is the system clock, whose tasks run from Qt's event
    // loop.
    Clock& clock = Clock::shared();
    const auto start = clock.now();
    bool ran = false;
    bool cancelledRan = false;
    QObject owner;
    ClockTimer timer = clock.schedule(milliseconds(5), &owner, [&] { ran = true; });
    ClockTimer cancelled = clock.schedule(milliseconds(1), &owner, [&] { cancelledRan = true; });
    cancelled.cancel();
    const QDeadlineTimer deadline(5000);
    // Events are pumped, waiting at most 20 ms each round, until the task runs or five seconds
    // pass, so a clock that never fires fails the test instead of hanging it.
    while (!ran && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(cancelledRan);
    EXPECT_FALSE(timer.isActive());
    EXPECT_GE(clock.now() - start, milliseconds(5));
}

} // namespace
} // namespace scrivlet
