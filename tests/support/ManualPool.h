// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/concurrency/WorkerPool.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace scrivlet::test {

// Holds jobs back so a test can finish them in the order it chooses.
class ManualPool : public WorkerPool {
public:
    void start(QObject* receiver, Task task) override
    {
        m_jobs.push_back({QPointer<QObject>(receiver), std::move(task)});
    }
    // Runs job i and hands its result over, as the main thread would.
    void finish(size_t i)
    {
        Delivery delivery = m_jobs.at(i).task();
        if (m_jobs[i].receiver)
            delivery();
    }
    size_t count() const { return m_jobs.size(); }

private:
    struct Job {
        QPointer<QObject> receiver;
        Task task;
    };
    std::vector<Job> m_jobs;
};

} // namespace scrivlet::test
