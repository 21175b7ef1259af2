// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace scrivlet::bench {

// Prints the usual table and keeps each benchmark's real time per iteration, in milliseconds,
// for the summary a benchmark prints at the end. A benchmark run with repetitions is kept as its
// median. Keyed by name, with "/<args>" when the benchmark has arguments.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0)
                continue;
            const std::string name = run.run_name.function_name +
                                     (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !m_medians.count(name))) {
                milliseconds[name] = run.real_accumulated_time * 1000.0 / double(run.iterations);
                for (const auto& [counter, value] : run.counters)
                    counters[name][counter] = value.value;
            }
            if (median)
                m_medians.insert(name);
        }
    }

    std::map<std::string, double> milliseconds;
    // The user counters of the same runs, by benchmark name and counter name.
    std::map<std::string, std::map<std::string, double>> counters;

private:
    std::set<std::string> m_medians;
};

} // namespace scrivlet::bench
