// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <vector>

namespace scrivlet {

// Runs a batch of independent jobs on every core and returns when all of them are done: the fork
// and join of work that the caller needs at once (the pieces of one frame), as opposed to
// WorkerPool's background jobs whose results arrive later. Both run on the program's one set of
// worker threads (WorkerPool::threads()), a batch ahead of the queued background jobs. The
// calling thread takes jobs too, so a batch never waits for a free worker: with every thread busy
// (long background jobs, or a batch started from a job of another batch) the caller runs the
// whole batch itself. Jobs are handed out in the order given: put the dearest first and the batch
// ends evenly.
//
// The workers are kept alive between batches (their font and layer caches with them). A job
// must not throw; jobs may run on any thread, in any order, at the same time as each other. What
// the jobs wrote is visible to the caller when run() returns.
class ParallelJobs {
public:
    using Job = std::function<void()>;

    // Runs every job once and waits for all of them.
    static void run(const std::vector<Job>& jobs);
    // How many jobs of a batch run at once at most: the caller and a helper on each other thread.
    static int concurrency();
};

} // namespace scrivlet
