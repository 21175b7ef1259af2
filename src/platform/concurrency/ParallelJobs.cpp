// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/concurrency/ParallelJobs.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace scrivlet {

namespace {

// A pool of its own: the shared one runs background jobs at the lowest priority, and a frame
// must not queue behind an export.
QThreadPool& workers()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(std::max(QThread::idealThreadCount() - 1, 1));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

// What the threads of one batch share. A worker that starts after the last job was taken leaves
// without touching the jobs, which may be gone by then; the state itself lives while any holds
// it.
struct Batch {
    const std::vector<ParallelJobs::Job>* jobs = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    size_t done = 0;

    void work()
    {
        size_t ran = 0;
        for (size_t i = next++; i < count; i = next++) {
            (*jobs)[i]();
            ++ran;
        }
        if (ran == 0)
            return;
        std::lock_guard lock(mutex);
        done += ran;
        if (done == count)
            finished.notify_all();
    }
};

} // namespace

void ParallelJobs::run(const std::vector<Job>& jobs)
{
    if (jobs.empty())
        return;
    if (jobs.size() == 1) {
        jobs.front()();
        return;
    }
    auto batch = std::make_shared<Batch>();
    batch->jobs = &jobs;
    batch->count = jobs.size();
    QThreadPool& pool = workers();
    const size_t helpers = std::min(jobs.size() - 1, size_t(pool.maxThreadCount()));
    for (size_t i = 0; i < helpers; ++i)
        pool.start([batch] { batch->work(); });
    batch->work();
    std::unique_lock lock(batch->mutex);
    batch->finished.wait(lock, [&] { return batch->done == batch->count; });
}

int ParallelJobs::concurrency()
{
    return workers().maxThreadCount() + 1;
}

} // namespace scrivlet
