// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/async/Signal.h"

#include "platform/base/concurrency/WorkerPool.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace scrivlet;

namespace {

// Errors are compared by value, so one fixed error can be checked for in every recorder.
const Error kBroken{QStringLiteral("Test"), 7, QStringLiteral("broken")};

// Everything one subscription heard, and on which threads.
template <typename T> struct Recorder {
    std::vector<T> values;
    std::vector<Error> errors;
    int completions = 0;
    // One entry per event of any kind, in the order heard, so the thread of every callback can be
    // checked.
    std::vector<QThread*> threads;

    // The callbacks capture this, so the recorder must outlive the subscription it observes.
    Observer<T> observer()
    {
        return Observer<T>{[this](const T& v) {
                               values.push_back(v);
                               threads.push_back(QThread::currentThread());
                           },
                           [this](const Error& e) {
                               errors.push_back(e);
                               threads.push_back(QThread::currentThread());
                           },
                           [this] {
                               ++completions;
                               threads.push_back(QThread::currentThread());
                           }};
    }
    // True once an error or a completion has arrived.
    bool ended() const { return completions + int(errors.size()) > 0; }
};

// Sends 1 … count unless disposed first, counting the values it got to make.
Signal<int> counting(int count, std::atomic<int>* made)
{
    return Signal<int>([count, made](const Subscriber<int>& s) {
        for (int i = 1; i <= count; ++i) {
            // Checked before each value, so a disposal from inside sendNext stops the loop before
            // the next value is made; made counts values made, not values heard.
            if (s.isDisposed())
                return;
            ++*made;
            s.sendNext(i);
        }
        s.sendCompleted();
    });
}

// A pool that holds its jobs until the test runs them.
class HeldPool : public WorkerPool {
public:
    // Keeps the task instead of starting it; the QObject argument is ignored.
    void start(QObject*, Task task) override { m_tasks.push_back(std::move(task)); }
    void runAll()
    {
        // Runs the held tasks in order on the calling thread, then forgets them.
        for (auto& t : m_tasks)
            t();
        m_tasks.clear();
    }
    size_t held() const { return m_tasks.size(); }

private:
    std::vector<Task> m_tasks;
};

} // namespace

TEST(SignalTest, IsColdEachSubscriptionRunsTheWorkAgain)
{
    std::atomic<int> made{0};
    Signal<int> signal = counting(3, &made);
    // Building the signal runs nothing; each of the two subscriptions makes its own three values,
    // so six in all.
    EXPECT_EQ(made.load(), 0);
    Recorder<int> first;
    Recorder<int> second;
    signal.subscribe(first.observer());
    signal.subscribe(second.observer());
    EXPECT_EQ(made.load(), 6);
    EXPECT_EQ(first.values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(second.values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(first.completions, 1);
}

TEST(SignalTest, NothingPassesAfterATerminalEvent)
{
    // After the error, the value 2, the completion and the second error are all dropped.
    Signal<int> unruly([](const Subscriber<int>& s) {
        s.sendNext(1);
        s.sendError(kBroken);
        s.sendNext(2);
        s.sendCompleted();
        s.sendError(kBroken);
    });
    Recorder<int> r;
    Disposable d = unruly.subscribe(r.observer());
    EXPECT_EQ(r.values, std::vector<int>{1});
    EXPECT_EQ(r.errors, std::vector<Error>{kBroken});
    EXPECT_EQ(r.completions, 0);
    // A terminal event disposes the subscription's own disposable.
    EXPECT_TRUE(d.isDisposed());
}

// Every way a subscription ends runs the clean-ups the work registered, exactly once.
enum class Ending { Completed, Failed, Disposed };

class SignalEndingTest : public ::testing::TestWithParam<Ending> {};

TEST_P(SignalEndingTest, RunsTheCleanupOnce)
{
    int cleanups = 0;
    Subscriber<int>* kept = nullptr;
    std::optional<Subscriber<int>> subscriber;
    Signal<int> signal([&](const Subscriber<int>& s) {
        s.disposable().addCleanup([&] { ++cleanups; });
        // The subscriber is copied out so events can be sent after the work has returned; kept
        // points into the optional, which lives until the end of the test.
        subscriber = s;
        kept = &*subscriber;
    });
    // An empty observer, because only the clean-up is watched.
    Disposable d = signal.subscribe(Observer<int>{});
    ASSERT_TRUE(kept);
    EXPECT_EQ(cleanups, 0);
    switch (GetParam()) {
    case Ending::Completed:
        kept->sendCompleted();
        break;
    case Ending::Failed:
        kept->sendError(kBroken);
        break;
    case Ending::Disposed:
        d.dispose();
        break;
    }
    EXPECT_EQ(cleanups, 1);
    EXPECT_TRUE(kept->isDisposed());
    // A second terminal event and a second disposal after the end run nothing again.
    kept->sendCompleted();
    d.dispose();
    EXPECT_EQ(cleanups, 1);
}

INSTANTIATE_TEST_SUITE_P(Endings, SignalEndingTest,
                         ::testing::Values(Ending::Completed, Ending::Failed, Ending::Disposed));

TEST(SignalTest, DisposingWhileTheWorkRunsStopsIt)
{
    std::atomic<int> made{0};
    Disposable handle;
    std::vector<int> values;
    // Passing handle makes it the subscription's disposable, so disposing it inside the value
    // callback stops the counting at 3 of 100 with no completion.
    counting(100, &made)
        .subscribe(Observer<int>{[&](const int& v) {
                                     values.push_back(v);
                                     if (v == 3)
                                         handle.dispose();
                                 },
                                 {},
                                 [] { ADD_FAILURE() << "completed"; }},
                   handle);
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(made.load(), 3);
}

TEST(SignalTest, ValueAndFailure)
{
    Recorder<QString> value;
    Signal<QString>::value(QStringLiteral("x")).subscribe(value.observer());
    EXPECT_EQ(value.values, std::vector<QString>{QStringLiteral("x")});
    EXPECT_EQ(value.completions, 1);

    // The parts of an observer one by one.
    std::vector<Error> errors;
    bool completed = false;
    // The three-callback form of subscribe takes value, error and completion in that order; an
    // empty value callback is allowed.
    Signal<QString>::failure(kBroken).subscribe(
        {}, [&](const Error& e) { errors.push_back(e); }, [&] { completed = true; });
    EXPECT_EQ(errors, std::vector<Error>{kBroken});
    EXPECT_FALSE(completed);
}

TEST(SignalTest, MapTransformsValuesAndPassesTheEnd)
{
    std::atomic<int> made{0};
    Recorder<QString> r;
    // map turns each value and passes the completion on; a failure carries no value, so it passes
    // through without the function being called.
    counting(3, &made).map([](int v) { return QString::number(v * 10); }).subscribe(r.observer());
    EXPECT_EQ(r.values, (std::vector<QString>{"10", "20", "30"}));
    EXPECT_EQ(r.completions, 1);

    Recorder<int> failed;
    Signal<int>::failure(kBroken).map([](int v) { return v; }).subscribe(failed.observer());
    EXPECT_EQ(failed.errors, std::vector<Error>{kBroken});
}

TEST(SignalTest, FlattenMapRunsTheSignalEachValueStartsAndCompletesAfterAll)
{
    std::atomic<int> made{0};
    Recorder<int> r;
    // The outer values 1 and 2 start counting(1) and counting(2), giving 101 and then 201 and 202;
    // a single completion arrives for the whole chain.
    counting(2, &made)
        .flattenMap(
            [&made](int v) { return counting(v, &made).map([v](int x) { return v * 100 + x; }); })
        .subscribe(r.observer());
    EXPECT_EQ(r.values, (std::vector<int>{101, 201, 202}));
    EXPECT_EQ(r.completions, 1);
    EXPECT_TRUE(r.errors.empty());
}

TEST(SignalTest, FlattenMapEndsAtTheFirstError)
{
    Recorder<int> r;
    // An inner failure ends the whole chain with that error and no completion.
    Signal<int>::value(1)
        .flattenMap([](int) { return Signal<int>::failure(kBroken); })
        .subscribe(r.observer());
    EXPECT_EQ(r.errors, std::vector<Error>{kBroken});
    EXPECT_EQ(r.completions, 0);

    Recorder<int> outer;
    // An outer failure passes on, and no inner signal is started.
    Signal<int>::failure(kBroken)
        .flattenMap([](int v) { return Signal<int>::value(v); })
        .subscribe(outer.observer());
    EXPECT_EQ(outer.errors, std::vector<Error>{kBroken});
}

TEST(SignalTest, DisposingTheChainStopsTheInnerWork)
{
    // The disposal reaches work two stages down while that work is still running.
    std::atomic<int> made{0};
    Disposable handle;
    std::vector<int> values;
    // Disposing handle at the second value stops the inner counting, which sits two stages below
    // map, after it has made 2 of its 50 values.
    Signal<int>::value(50)
        .flattenMap([&made](int count) { return counting(count, &made); })
        .map([](int v) { return v; })
        .subscribe(Observer<int>{[&](const int& v) {
                                     values.push_back(v);
                                     if (v == 2)
                                         handle.dispose();
                                 },
                                 {},
                                 [] { ADD_FAILURE() << "completed"; }},
                   handle);
    EXPECT_EQ(values, (std::vector<int>{1, 2}));
    EXPECT_EQ(made.load(), 2);
}

TEST(SignalTest, SubscribeOnRunsTheWorkOnThePoolAndNotBefore)
{
    HeldPool pool;
    std::atomic<int> made{0};
    Recorder<int> r;
    QThread* workThread = nullptr;
    Signal<int> signal([&](const Subscriber<int>& s) {
        workThread = QThread::currentThread();
        s.sendNext(++made);
        s.sendCompleted();
    });
    // subscribeOn only hands the work to the pool, so nothing runs until the held task does.
    signal.subscribeOn(pool).subscribe(r.observer());
    EXPECT_EQ(made.load(), 0);
    ASSERT_EQ(pool.held(), 1u);
    // Running the pool on another thread shows that the work ran there and not on the test's
    // thread.
    std::thread([&pool] { pool.runAll(); }).join();
    EXPECT_EQ(r.values, std::vector<int>{1});
    EXPECT_EQ(r.completions, 1);
    EXPECT_NE(workThread, QThread::currentThread());

    // Disposed before the pool gets to it: the work never runs.
    Disposable d = signal.subscribeOn(pool).subscribe(Observer<int>{});
    // Disposed while the task is still held: the task runs, but the work is skipped, so made stays
    // at 1.
    d.dispose();
    pool.runAll();
    EXPECT_EQ(made.load(), 1);
}

TEST(SignalTest, DeliverOnMainThreadHandsEventsOverInOrderOnTheMainThread)
{
    WorkerPool pool;
    Recorder<int> r;
    std::atomic<int> made{0};
    counting(4, &made).subscribeOn(pool).deliverOnMainThread().subscribe(r.observer());
    // The real pool makes all four values on its threads; deliverOnMainThread only posts them to
    // the main thread.
    pool.waitForDone();
    EXPECT_EQ(made.load(), 4);
    // Posted, not yet handed over.
    EXPECT_TRUE(r.values.empty());
    // Delivering the posted events hands over the values and the completion in order, each on the
    // application's thread.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(r.values, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(r.completions, 1);
    for (QThread* t : r.threads)
        EXPECT_EQ(t, QCoreApplication::instance()->thread());
}

TEST(SignalTest, DeliverOnMainThreadDropsWhatArrivesAfterDisposal)
{
    WorkerPool pool;
    Recorder<int> r;
    std::atomic<int> made{0};
    Disposable d =
        counting(4, &made).subscribeOn(pool).deliverOnMainThread().subscribe(r.observer());
    pool.waitForDone();
    // Disposed after the events were posted but before they were delivered, so neither the values
    // nor the completion reach the recorder.
    d.dispose();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(r.values.empty());
    EXPECT_FALSE(r.ended());
}

namespace {

// Work whose runs end when the test says so, the way a request ends on a later turn: each run
// is kept with its subscriber, and its clean-up is counted.
struct HeldRuns {
    // Room for every run: a run that fails starts the next one from inside its own call.
    HeldRuns() { runs.reserve(8); }

    // Each run's subscriber in the order the runs started, so index 0 is the first attempt.
    std::vector<Subscriber<int>> runs;
    // Clean-ups run so far, one for each run that ended or was disposed.
    int cleanups = 0;

    Signal<int> signal()
    {
        return Signal<int>([this](const Subscriber<int>& s) {
            // Each run registers a clean-up and sends nothing until the test does.
            s.disposable().addCleanup([this] { ++cleanups; });
            runs.push_back(s);
        });
    }
};

} // namespace

TEST(SignalTest, RetryRunsTheWorkAgainAfterAFailureUntilOneSucceeds)
{
    HeldRuns held;
    Recorder<int> r;
    // retry(2) allows two attempts: the first failure starts the second run inside sendError, and
    // the recorder does not hear that failure.
    const Disposable d = held.signal().retry(2).subscribe(r.observer());
    ASSERT_EQ(held.runs.size(), 1u);
    held.runs[0].sendError(kBroken);
    ASSERT_EQ(held.runs.size(), 2u);
    EXPECT_FALSE(r.ended());
    held.runs[1].sendNext(5);
    held.runs[1].sendCompleted();
    EXPECT_EQ(r.values, std::vector<int>{5});
    EXPECT_EQ(r.completions, 1);
    EXPECT_TRUE(r.errors.empty());
    // Success ends the retrying subscription and cleans up both runs, the failed one and the
    // completed one.
    EXPECT_TRUE(d.isDisposed());
    EXPECT_EQ(held.cleanups, 2);
}

TEST(SignalTest, RetryPassesTheLastErrorOnOnceTheAttemptsAreSpent)
{
    // retry(n) makes n attempts in all, not n after the first: with 3, runs 0, 1 and 2 fail, and
    // only the error with code 2 reaches the recorder.
    for (int attempts : {1, 2, 3}) {
        HeldRuns held;
        Recorder<int> r;
        const Disposable d = held.signal().retry(attempts).subscribe(r.observer());
        for (int i = 0; i < attempts; ++i) {
            ASSERT_EQ(held.runs.size(), size_t(i + 1)) << attempts;
            held.runs.back().sendError(Error(QStringLiteral("Test"), i));
        }
        EXPECT_EQ(held.runs.size(), size_t(attempts));
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_EQ(r.errors[0].code, attempts - 1);
        EXPECT_TRUE(d.isDisposed());
        EXPECT_EQ(held.cleanups, attempts) << attempts;
    }
}

TEST(SignalTest, RetryFailingAtOnceRunsEveryAttemptInTurn)
{
    int runs = 0;
    Recorder<int> r;
    // Work that fails inside subscribe makes retry start each attempt in turn within the same
    // call: two runs, then the error.
    Signal<int>([&runs](const Subscriber<int>& s) {
        ++runs;
        s.sendError(kBroken);
    })
        .retry(2)
        .subscribe(r.observer());
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], kBroken);
}

TEST(SignalTest, DisposingARetryStopsTheRunningAttemptAndStartsNoOther)
{
    HeldRuns held;
    Recorder<int> r;
    const Disposable d = held.signal().retry(3).subscribe(r.observer());
    held.runs[0].sendError(kBroken);
    // Disposing between attempts disposes the second run and cleans it up, two clean-ups in all.
    d.dispose();
    EXPECT_TRUE(held.runs[1].isDisposed());
    EXPECT_EQ(held.cleanups, 2);
    // A failure the work reports after all is not heard and starts nothing.
    held.runs[1].sendError(kBroken);
    // A disposed retry starts no third run.
    EXPECT_EQ(held.runs.size(), 2u);
    EXPECT_FALSE(r.ended());
}
