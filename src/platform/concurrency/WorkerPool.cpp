// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/concurrency/WorkerPool.h"

#include "platform/concurrency/ThreadHandOff.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace scrivlet {

namespace {

// The threads never expire: a thread keeps its caches (fonts, layers) from one batch of
// ParallelJobs to the next.
class ProgramThreads final : public QThreadPool {
public:
    ProgramThreads() { setExpiryTimeout(-1); }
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
    QPointer<QObject> guard(receiver);
    QObject* context = m_context.get();
    // Held on the heap so that its address marks this job's hand-offs (ThreadHandOff).
    auto owned = std::make_shared<Task>(std::move(task));
    std::function<void()> job = [owned, guard, context] {
        ThreadHandOff::take(owned.get());
        auto delivery = std::make_shared<Delivery>((*owned)());
        // The context outlives every running job (the destructor waits), so posting to it from
        // here is safe; the receiver is only looked at on the main thread.
        QMetaObject::invokeMethod(
            context,
            [delivery, guard] {
                ThreadHandOff::take(delivery.get());
                if (guard)
                    (*delivery)();
            },
            Qt::QueuedConnection);
        // Marked once the call is queued, since queuing it writes the call: the main thread
        // runs it only after the next pass of its event loop.
        ThreadHandOff::give(delivery.get());
    };
    ThreadHandOff::give(owned.get());
    m_pool->start(std::move(job), backgroundPriority);
}

void WorkerPool::waitForDone()
{
    do {
        m_pool->waitForDone();
        QCoreApplication::sendPostedEvents(m_context.get(), QEvent::MetaCall);
    } while (m_pool->activeThreadCount() > 0);
}

} // namespace scrivlet
