// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

class QThreadPool;

namespace scrivlet {

// Background work whose result comes back on the main thread. A job runs on a pool thread at the
// lowest queue priority, so anything the user waits for goes first; what it returns is handed to
// `deliver` on the thread that made the pool (the main thread), and only while the receiver
// still exists. A job must work on data it was given (copies taken on the main thread), never
// on the receiver.
//
// The program has one set of worker threads, threads(): the shared pool's background jobs run on
// it, and so do the helpers of ParallelJobs' batches, which queue ahead of every background job.
//
// The pool is virtual at start() so a test can hold jobs back and finish them in any order.
class WorkerPool {
public:
    // What a job hands back: the part that runs on the main thread.
    using Delivery = std::function<void()>;
    using Task = std::function<Delivery()>;

    // Uses `pool`, or a pool of its own when none is given. Make it on the main thread.
    explicit WorkerPool(QThreadPool* pool = nullptr);
    virtual ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The pool of the program's background jobs, on threads().
    static WorkerPool& shared();
    // The program's worker threads: one per core, kept alive while the program runs. Not Qt's
    // global pool, whose image conversions on the main thread wait for a free thread: they must
    // not wait behind a long export.
    static QThreadPool& threads();
    // The queue priority of background jobs (QThreadPool runs higher numbers first): the lowest,
    // so anything a caller waits for goes first.
    static constexpr int backgroundPriority = std::numeric_limits<int>::min();

    // Runs `job()` in the background, then `deliver(result)` on the main thread if `receiver` is
    // still alive then.
    template <typename Job, typename Deliver> void run(QObject* receiver, Job job, Deliver deliver)
    {
        using Result = std::invoke_result_t<Job&>;
        start(receiver, [job = std::move(job), deliver = std::move(deliver)]() mutable {
            auto result = std::make_shared<Result>(job());
            return Delivery([deliver, result] { deliver(std::move(*result)); });
        });
    }

    // Lower-level form: `task` runs in the background and answers what to run on the main
    // thread.
    virtual void start(QObject* receiver, Task task);

    // Blocks until every job has run and every delivery made so far has been handed over,
    // including jobs that deliveries start. For tests and orderly shutdown; main thread only.
    virtual void waitForDone();

private:
    QThreadPool* m_pool = nullptr;
    std::unique_ptr<QThreadPool> m_ownPool;
    // Lives on the main thread; deliveries are queued to it, so none can outlive the pool.
    std::unique_ptr<QObject> m_context;
};

} // namespace scrivlet
