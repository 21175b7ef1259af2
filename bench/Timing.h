// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the benchmarks time their work: the clocks, medians, and ours set beside an anchor with
// the runs taken in turn. Plain C++ and POSIX, so a benchmark that links nothing of ours (the
// start-up benchmark) can use it too. All times are in milliseconds.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace scrivlet::bench {

// Now, on one of clock_gettime's clocks.
inline double clockMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The wall clock, steady whatever the system time does.
inline double wallMs()
{
    return clockMs(CLOCK_MONOTONIC);
}

// The processor time of this whole process: every thread, user and system.
inline double processMs()
{
    return clockMs(CLOCK_PROCESS_CPUTIME_ID);
}

// The processor time of the calling thread alone. Work that stays on one thread is timed best by
// it: unlike the wall clock it does not count the time other programs on a busy machine take the
// processor away.
inline double threadMs()
{
    return clockMs(CLOCK_THREAD_CPUTIME_ID);
}

// The user and system time a resource usage (getrusage, or wait4 for a child) holds.
inline double processorMs(const rusage& usage)
{
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The wall and processor time of one run.
struct Times {
    double wallMs = 0;
    double processorMs = 0;
};

// Runs `work` once: its wall time and this process's processor time (every thread).
inline Times timed(const std::function<void()>& work)
{
    const double wall = wallMs();
    const double processor = processMs();
    work();
    return {wallMs() - wall, processMs() - processor};
}

// How busy the machine is while the figures are taken: its load over the last minute beside its
// cores, printed with every set of figures, since other programs slow every side of a run.
inline std::string loadText()
{
    double load[1] = {0};
    if (getloadavg(load, 1) != 1)
        return "machine load unknown";
    char text[80];
    std::snprintf(text, sizeof text, "machine load %.1f on %ld cores", load[0],
                  sysconf(_SC_NPROCESSORS_ONLN));
    return text;
}

// The middle value; of an even count, the upper of the two in the middle. 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The medians of the wall and of the processor times, each taken on its own.
inline Times median(const std::vector<Times>& times)
{
    std::vector<double> wall;
    std::vector<double> processor;
    for (const Times& t : times) {
        wall.push_back(t.wallMs);
        processor.push_back(t.processorMs);
    }
    return {median(std::move(wall)), median(std::move(processor))};
}

// Runs `work` `runs` times and answers the median time it took on `clock`.
inline double medianMs(int runs, const std::function<void()>& work,
                       clockid_t clock = CLOCK_MONOTONIC)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = clockMs(clock);
        work();
        times.push_back(clockMs(clock) - start);
    }
    return median(std::move(times));
}

// The order the sides take within each round.
enum class Order {
    // As given in every round.
    Same,
    // As given, and turned round in every other round, so no side always goes first.
    TurnAbout,
};

// Calls `run(side)` for each of the `sides` sides (0, 1, ...) in turn, `rounds` times, so a
// machine that gets busier or quieter meanwhile weighs on every side alike. Stops at the first
// run that answers false, and answers false then.
inline bool inTurn(int rounds, int sides, Order order, const std::function<bool(int side)>& run)
{
    for (int round = 0; round < rounds; ++round) {
        const bool turned = order == Order::TurnAbout && round % 2 == 1;
        for (int i = 0; i < sides; ++i) {
            if (!run(turned ? sides - 1 - i : i))
                return false;
        }
    }
    return true;
}

// Ours beside the anchor: the medians of each side's wall and processor time over `runs` runs.
struct Alternation {
    int runs = 0;
    Times ours;
    Times anchor;

    double wallRatio() const { return ours.wallMs / anchor.wallMs; }
    double processorRatio() const { return ours.processorMs / anchor.processorMs; }

    // Two lines: ours, then the anchor with the ratios.
    void print() const
    {
        std::printf("  ours:   %8.2f ms wall, %8.2f ms processor\n", ours.wallMs, ours.processorMs);
        std::printf("  anchor: %8.2f ms wall, %8.2f ms processor  (ours/anchor: wall %.2f, "
                    "processor %.2f)\n",
                    anchor.wallMs, anchor.processorMs, wallRatio(), processorRatio());
    }
};

// Whether each side runs once, untimed, before the timed runs.
enum class WarmUp { None, EachSideOnce };

// Runs ours and the anchor in turn (ours, anchor, ours, anchor, ...), `runs` times each, and
// answers the medians of each side. Each run is timed by timed(): wall time and the processor
// time of the whole process.
inline Alternation alternate(int runs, const std::function<void()>& ours,
                             const std::function<void()>& anchor,
                             WarmUp warmUp = WarmUp::EachSideOnce)
{
    if (warmUp == WarmUp::EachSideOnce) {
        ours();
        anchor();
    }
    std::vector<Times> times[2];
    inTurn(runs, 2, Order::Same, [&](int side) {
        times[side].push_back(timed(side == 0 ? ours : anchor));
        return true;
    });
    return {runs, median(times[0]), median(times[1])};
}

} // namespace scrivlet::bench
