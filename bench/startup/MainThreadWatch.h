// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Watches another process's main thread from outside: how long it stays busy without a break,
// from its state sampled about every half millisecond (/proc/<pid>/task/<pid>/stat: busy while
// it runs or waits for a processor, since either way an input event sent to it then waits too),
// and how much processor time it takes, from the scheduler's own count
// (/proc/<pid>/task/<pid>/schedstat, in nanoseconds, brought up to date at every tick).

#include "Timing.h"

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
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
        : m_task("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid))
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
            stretch = now.busy ? stretch + wall : 0;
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
        bool busy = false;
    };

    Sample sample() const
    {
        Sample s;
        std::ifstream schedule(m_task + "/schedstat");
        std::ifstream stat(m_task + "/stat");
        s.wallMs = wallMs();
        const std::string text((std::istreambuf_iterator<char>(stat)),
                               std::istreambuf_iterator<char>());
        // The state follows the command's closing parenthesis: R runs or waits to run.
        const auto state = text.rfind(") ");
        s.busy = state != std::string::npos && state + 2 < text.size() && text[state + 2] == 'R';
        s.valid = bool(schedule >> s.runNs) && state != std::string::npos;
        return s;
    }

    std::string m_task;
};

} // namespace scrivlet::bench
