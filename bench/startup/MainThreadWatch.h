// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Watches another process's main thread from outside, through the scheduler's own count of its
// time (/proc/<pid>/task/<pid>/schedstat, in nanoseconds): how long it stays busy without a
// break, and how much processor time it takes. A thread counts as busy while it runs or waits
// for a processor: either way an input event sent to it then waits too.

#include "Timing.h"

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace scrivlet::bench {

class MainThreadWatch {
public:
    struct Result {
        // The longest stretch in which the thread never slept.
        double longestBusyMs = 0;
        // The thread's processor time until `until` first answered true.
        double processorMs = 0;
        // Whether `until` answered true before the time ran out.
        bool reached = false;
    };

    explicit MainThreadWatch(pid_t pid)
        : m_path("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat")
    {
    }

    // Samples about every millisecond until `until` answers true and `tailMs` more have passed,
    // or `timeoutMs` in all.
    Result watch(const std::function<bool()>& until, double tailMs, double timeoutMs) const
    {
        Result result;
        Sample last = sample();
        const Sample first = last;
        double stretch = 0;
        double reachedAt = -1;
        while (last.wallMs - first.wallMs < timeoutMs) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            const Sample now = sample();
            if (!now.valid)
                break;
            const double wall = now.wallMs - last.wallMs;
            const double busy = (now.runNs - last.runNs + now.waitNs - last.waitNs) / 1e6;
            // A thread that slept for a tenth of the interval could take an event in it.
            stretch = busy >= 0.9 * wall ? stretch + wall : 0;
            result.longestBusyMs = std::max(result.longestBusyMs, stretch);
            last = now;
            if (reachedAt < 0 && until()) {
                reachedAt = now.wallMs;
                result.reached = true;
                result.processorMs = (now.runNs - first.runNs) / 1e6;
            }
            if (reachedAt >= 0 && now.wallMs - reachedAt >= tailMs)
                break;
        }
        return result;
    }

private:
    struct Sample {
        bool valid = false;
        double wallMs = 0;
        double runNs = 0;
        double waitNs = 0;
    };

    Sample sample() const
    {
        Sample s;
        std::ifstream in(m_path);
        s.wallMs = wallMs();
        s.valid = bool(in >> s.runNs >> s.waitNs);
        return s;
    }

    std::string m_path;
};

} // namespace scrivlet::bench
