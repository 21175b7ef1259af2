// SPDX-License-Identifier: GPL-3.0-or-later
// The clock's contract as one suite, run on the program's own clock and on the manual clock the
// other tests drive, so the stand-in cannot promise what the program never does.
#include "platform/base/concurrency/ManualClock.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace scrivlet {
namespace {

using std::chrono::milliseconds;

// How long a test waits at most for what it expects, in real or manual time.
constexpr int kWaitLimitMs = 5000;

// The system clock, the one the program runs on: a test waits in real time for the event loop
// to run what fell due. Its delays are kept to a few milliseconds.
class SystemClockDriver {
public:
    // The shared clock is the system clock whenever no test installed another.
    Clock& clock() const { return Clock::shared(); }
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitLimitMs); }
};

// The manual clock, moved on a millisecond at a time while a test waits, as real time moves.
class ManualClockDriver {
public:
    Clock& clock() { return m_clock; }
    bool waitFor(const std::function<bool()>& done)
    {
        for (int elapsed = 0; elapsed < kWaitLimitMs; ++elapsed) {
            if (done())
                return true;
            m_clock.advance(milliseconds(1));
        }
        return done();
    }

private:
    ManualClock m_clock;
};

template <typename Driver> class ClockContract : public ::testing::Test {
protected:
    Clock& clock() { return m_driver.clock(); }
    // Lets time pass until `done` holds; false when it never did within the limit.
    bool waitFor(const std::function<bool()>& done) { return m_driver.waitFor(done); }
    // Waits until a task scheduled `delay` from now has run: by then every task due before it
    // has run too, and none that was stopped did.
    bool letTimePass(milliseconds delay)
    {
        bool ran = false;
        ClockTimer sentinel = clock().schedule(delay, nullptr, [&ran] { ran = true; });
        return waitFor([&ran] { return ran; });
    }
    // Milliseconds since `start` on the clock under test.
    qint64 since(Clock::Duration start) { return (clock().now() - start).count(); }

private:
    Driver m_driver;
};

class DriverNames {
public:
    template <typename T> static std::string GetName(int)
    {
        return std::is_same_v<T, SystemClockDriver> ? "SystemClock" : "ManualClock";
    }
};

using Drivers = ::testing::Types<SystemClockDriver, ManualClockDriver>;
TYPED_TEST_SUITE(ClockContract, Drivers, DriverNames);

TYPED_TEST(ClockContract, RunsTasksInTheOrderOfTheirTimesAndNeverEarly)
{
    const Clock::Duration start = this->clock().now();
    std::vector<std::pair<int, qint64>> ran;
    const auto record = [&](int id) {
        return [&, id] { ran.emplace_back(id, this->since(start)); };
    };
    ClockTimer late = this->clock().schedule(milliseconds(30), nullptr, record(3));
    ClockTimer early = this->clock().schedule(milliseconds(10), nullptr, record(1));
    ClockTimer sameTime = this->clock().schedule(milliseconds(10), nullptr, record(2));
    EXPECT_TRUE(ran.empty()) << "nothing runs inside schedule";

    ASSERT_TRUE(this->waitFor([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran[0].first, 1);
    EXPECT_EQ(ran[1].first, 2) << "the same time: in the order they were scheduled";
    EXPECT_EQ(ran[2].first, 3);
    EXPECT_GE(ran[0].second, 10);
    EXPECT_GE(ran[1].second, 10);
    EXPECT_GE(ran[2].second, 30);
    EXPECT_FALSE(early.isActive()) << "a one-shot task is over once it ran";
    EXPECT_FALSE(late.isActive());
}

TYPED_TEST(ClockContract, EveryTaskRunsExactlyOnceWithOrWithoutAHandle)
{
    int handled = 0;
    int fireAndForget = 0;
    int owned = 0;
    int nextTurn = 0;
    QObject owner;
    ClockTimer timer = this->clock().schedule(milliseconds(5), nullptr, [&] { ++handled; });
    // No handle keeps these: the clock itself must hold them until they run.
    this->clock().callLater(milliseconds(5), nullptr, [&] { ++fireAndForget; });
    this->clock().callLater(milliseconds(5), &owner, [&] { ++owned; });
    this->clock().callLater(milliseconds(0), &owner, [&] { ++nextTurn; });
    EXPECT_EQ(nextTurn, 0) << "a delay of 0 is the next turn, not at once";

    ASSERT_TRUE(this->letTimePass(milliseconds(40)));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(fireAndForget, 1);
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(nextTurn, 1);
    EXPECT_FALSE(timer.isActive());
}

TYPED_TEST(ClockContract, CancelledDroppedOrOrphanedTasksNeverRun)
{
    int runs = 0;
    ClockTimer cancelled = this->clock().schedule(milliseconds(5), nullptr, [&] { ++runs; });
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isActive());
    {
        ClockTimer dropped = this->clock().schedule(milliseconds(5), nullptr, [&] { ++runs; });
    }
    auto owner = std::make_unique<QObject>();
    ClockTimer orphaned = this->clock().schedule(milliseconds(5), owner.get(), [&] { ++runs; });
    this->clock().callLater(milliseconds(5), owner.get(), [&] { ++runs; });
    EXPECT_TRUE(orphaned.isActive());
    owner.reset();
    EXPECT_FALSE(orphaned.isActive()) << "the owner went";
    // Cancelled by an earlier task before it fell due.
    ClockTimer victim = this->clock().schedule(milliseconds(20), nullptr, [&] { ++runs; });
    ClockTimer killer = this->clock().schedule(milliseconds(5), nullptr, [&] { victim.cancel(); });

    ASSERT_TRUE(this->letTimePass(milliseconds(40)));
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(victim.isActive());
}

TYPED_TEST(ClockContract, ARepeatingTaskRunsEveryIntervalUntilCancelled)
{
    const Clock::Duration start = this->clock().now();
    std::vector<qint64> ticks;
    ClockTimer repeating;
    repeating = this->clock().scheduleRepeating(milliseconds(10), nullptr, [&] {
        ticks.push_back(this->since(start));
        // The task may stop the timer that runs it.
        if (ticks.size() == 3)
            repeating.cancel();
    });
    EXPECT_TRUE(repeating.isActive());

    ASSERT_TRUE(this->waitFor([&] { return ticks.size() == 3; }));
    EXPECT_FALSE(repeating.isActive());
    ASSERT_TRUE(this->letTimePass(milliseconds(40)));
    ASSERT_EQ(ticks.size(), 3u) << "nothing after the cancel";
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_GE(ticks[i], qint64(10 * (i + 1))) << "tick " << i;
}

TYPED_TEST(ClockContract, ATaskScheduledByATaskCountsFromWhenItWasScheduled)
{
    qint64 outerAt = -1;
    qint64 innerAt = -1;
    const Clock::Duration start = this->clock().now();
    ClockTimer inner;
    ClockTimer outer = this->clock().schedule(milliseconds(5), nullptr, [&] {
        outerAt = this->since(start);
        inner = this->clock().schedule(milliseconds(10), nullptr,
                                       [&] { innerAt = this->since(start); });
    });

    ASSERT_TRUE(this->waitFor([&] { return innerAt >= 0; }));
    EXPECT_GE(outerAt, 5);
    EXPECT_GE(innerAt - outerAt, 10);
}

TYPED_TEST(ClockContract, NowNeverGoesBackwards)
{
    std::vector<Clock::Duration> seen{this->clock().now()};
    ClockTimer repeating = this->clock().scheduleRepeating(
        milliseconds(1), nullptr, [&] { seen.push_back(this->clock().now()); });
    ASSERT_TRUE(this->waitFor([&] { return seen.size() >= 5; }));
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_GT(seen.back(), seen.front()) << "time moves";
}

// ---- What only the manual clock does: exact times, and standing in for the shared clock.

TEST(ManualClock, RunsEachTaskWithNowAtItsExactTime)
{
    ManualClock clock;
    std::vector<std::pair<int, qint64>> ran;
    const auto record = [&](int id) {
        return [&, id] { ran.emplace_back(id, clock.now().count()); };
    };
    ClockTimer late = clock.schedule(milliseconds(300), nullptr, record(3));
    ClockTimer early = clock.schedule(milliseconds(100), nullptr, record(1));
    ClockTimer repeating = clock.scheduleRepeating(milliseconds(130), nullptr, record(4));

    clock.advance(milliseconds(99));
    EXPECT_TRUE(ran.empty());
    clock.advance(milliseconds(250));
    EXPECT_EQ(ran, (std::vector<std::pair<int, qint64>>{{1, 100}, {4, 130}, {4, 260}, {3, 300}}));
    EXPECT_EQ(clock.now(), milliseconds(349));
}

TEST(ManualClock, CountsOnlyTasksThatMayStillRun)
{
    ManualClock clock;
    auto owner = std::make_unique<QObject>();
    ClockTimer kept = clock.schedule(milliseconds(10), nullptr, [] {});
    ClockTimer cancelled = clock.schedule(milliseconds(10), nullptr, [] {});
    clock.callLater(milliseconds(10), owner.get(), [] {});
    clock.callLater(milliseconds(10), nullptr, [] {});
    EXPECT_EQ(clock.pendingCount(), 4);
    cancelled.cancel();
    owner.reset();
    EXPECT_EQ(clock.pendingCount(), 2);
    clock.advance(milliseconds(10));
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(ManualClock, IsTheSharedClockWhileItLives)
{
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
    EXPECT_FALSE(outliving.isActive());
    outliving.cancel();
}

} // namespace
} // namespace scrivlet
