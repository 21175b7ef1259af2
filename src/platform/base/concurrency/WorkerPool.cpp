// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/concurrency/WorkerPool.h"

#include "platform/base/concurrency/ThreadHandOff.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThreadPool>

namespace scrivlet {

namespace {

// The threads never expire: a thread keeps its caches (fonts, layers) from one batch of
// ParallelJobs to the next.
class ProgramThreads final : public QThreadPool {
public:
    ProgramThreads() { setExpiryTimeout(-1); }
};

// Deliveries reach the main thread through Qt's event queue. Their hand-offs are marked on this
// one address, since a delivery cannot be told apart before reading it.
char deliveries = 0;

// A job on its way to a pool thread, whole before it is handed over, so that the thread running
// it can mark the hand-off by the job's own address before reading any of it.
class Job final : public QRunnable {
public:
    Job(WorkerPool::Task task, QObject* receiver, QObject* context)
        : m_task(std::move(task)), m_guard(receiver), m_context(context)
    {
    }

    void run() override
    {
        ThreadHandOff::take(this);
        WorkerPool::Delivery delivery = m_task();
        // Marked before the post, since the main thread may run the call before this thread
        // comes back from queuing it, and again after it, since queuing writes the call.
        ThreadHandOff::give(&deliveries);
        // The context outlives every running job (the pool's destructor waits), so posting to it
        // from here is safe; the receiver is only looked at on the main thread.
        QMetaObject::invokeMethod(
            m_context,
            [delivery = std::move(delivery), guard = m_guard] {
                ThreadHandOff::take(&deliveries);
                if (guard)
                    delivery();
            },
            Qt::QueuedConnection);
        ThreadHandOff::give(&deliveries);
    }

private:
    WorkerPool::Task m_task;
    QPointer<QObject> m_guard;
    QObject* m_context;
};

} // namespace

WorkerPool::WorkerPool(QThreadPool* pool) : m_pool(pool), m_context(std::make_unique<QObject>())
{
    if (!m_pool) {
        m_ownPool = std::make_unique<QThreadPool>();
        m_pool = m_ownPool.get();
    }
}

WorkerPool::~WorkerPool()
{
    // Jobs still running would queue deliveries to a deleted context.
    m_pool->waitForDone();
}

WorkerPool& WorkerPool::shared()
{
    static WorkerPool pool(&threads());
    return pool;
}

QThreadPool& WorkerPool::threads()
{
    // Made before shared() (whose constructor asks for it), so it is destroyed after it.
    static ProgramThreads pool;
    return pool;
}

void WorkerPool::start(QObject* receiver, Task task)
{
    auto* job = new Job(std::move(task), receiver, m_context.get());
    ThreadHandOff::give(job);
    m_pool->start(job, backgroundPriority);
}

void WorkerPool::waitForDone()
{
    do {
        m_pool->waitForDone();
        QCoreApplication::sendPostedEvents(m_context.get(), QEvent::MetaCall);
    } while (m_pool->activeThreadCount() > 0);
}

} // namespace scrivlet
