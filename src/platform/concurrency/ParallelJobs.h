// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <vector>

namespace scrivlet {

// Runs a batch of independent jobs on every core and returns when all of them are done: the
// fork and join of work that the caller needs at once (the pieces of one frame), as opposed to
// WorkerPool's background jobs whose results arrive later. The calling thread takes jobs too, so
// a batch never waits for a free worker, and jobs are handed out in the order given: put the
// dearest first and the batch ends evenly.
//
// The workers are kept alive between batches (their font and layer caches with them). A job
// must not throw; jobs may run on any thread, in any order, at the same time as each other.
class ParallelJobs {
public:
    using Job = std::function<void()>;

    // Runs every job once and waits for all of them.
    static void run(const std::vector<Job>& jobs);
    // How many jobs run at once: the workers and the caller.
    static int concurrency();
};

} // namespace scrivlet
