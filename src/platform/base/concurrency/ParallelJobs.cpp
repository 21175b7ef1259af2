// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/concurrency/ParallelJobs.h"

#include "platform/base/concurrency/ThreadHandOff.h"
#include "platform/base/concurrency/WorkerPool.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>

namespace scrivlet {

namespace {

// A batch's helpers queue ahead of every background job (WorkerPool::backgroundPriority, the
// lowest): its caller is blocked on the batch, usually the main thread drawing a frame, so a
// thread that comes free goes to the batch first. A background job already running is never
// interrupted: when every thread is busy the caller takes all the jobs itself, and the helpers
// still queued when the jobs run out are withdrawn, so they hold back no background job either.
constexpr int kHelperPriority = std::numeric_limits<int>::max();

// What the threads of one batch share; it lives on the caller's stack, and the caller leaves only
// once no helper can touch it any more.
class Batch {
public:
    explicit Batch(const std::vector<ParallelJobs::Job>& jobs) : m_jobs(jobs) {}

    // Runs jobs until none is left to take, in the order given; answers how many it ran.
    size_t work()
    {
        size_t ran = 0;
        for (size_t i = m_next++; i < m_jobs.size(); i = m_next++) {
            m_jobs[i]();
            ++ran;
        }
        return ran;
    }

    // A helper that `ran` jobs leaves; it touches nothing of the batch afterwards.
    void leave(size_t ran)
    {
        // Notified under the lock: the caller may destroy the batch as soon as it sees the count.
        std::lock_guard lock(m_mutex);
        m_done += ran;
        ++m_left;
        m_changed.notify_all();
    }

    // Waits until every job is done and `started` helpers have left; adds the caller's `ran`.
    void finish(size_t ran, size_t started)
    {
        std::unique_lock lock(m_mutex);
        m_done += ran;
        m_changed.wait(lock, [&] { return m_done == m_jobs.size() && m_left == started; });
    }

private:
    const std::vector<ParallelJobs::Job>& m_jobs;
    std::atomic<size_t> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_done = 0;
    size_t m_left = 0;
};

// Takes jobs for the batch on a pool thread. Owned by the caller (no auto-delete), so the caller
// can withdraw it from the queue by its address while it is sure to be alive.
class Helper final : public QRunnable {
public:
    explicit Helper(Batch& batch) : m_batch(batch) { setAutoDelete(false); }
    void run() override
    {
        ThreadHandOff::take(this);
        m_batch.leave(m_batch.work());
    }

private:
    Batch& m_batch;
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
    QThreadPool& pool = WorkerPool::threads();
    Batch batch(jobs);
    const size_t count = std::min(jobs.size() - 1, size_t(concurrency() - 1));
    std::vector<std::unique_ptr<Helper>> helpers;
    helpers.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        helpers.push_back(std::make_unique<Helper>(batch));
        ThreadHandOff::give(helpers.back().get());
        pool.start(helpers.back().get(), kHelperPriority);
    }
    const size_t ran = batch.work();
    // Every job is taken: a helper no thread has picked up would find nothing to do. One that
    // cannot be withdrawn has been picked up and will leave soon, having run at most the jobs it
    // took.
    size_t started = 0;
    for (const auto& helper : helpers) {
        if (!pool.tryTake(helper.get()))
            ++started;
    }
    batch.finish(ran, started);
}

int ParallelJobs::concurrency()
{
    return std::max(WorkerPool::threads().maxThreadCount(), 1);
}

} // namespace scrivlet
