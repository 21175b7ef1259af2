// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SummaryReporter.h"

#include <functional>

namespace scrivlet::bench {

// What a benchmark program adds to the shared main (BenchMain.cpp): work done once before the
// timing starts, and a summary printed from the figures afterwards. Both are optional.
struct Program {
    // Builds what the benchmarks measure; false stops the program with exit code 1.
    std::function<bool()> prepare;
    // Prints the program's own figures (ratios, goals) after the usual table.
    std::function<void(const SummaryReporter&)> summarize;
};

// Sets the hooks of this program; called once, from a namespace-scope initialiser:
//   const bool registered = bench::setProgram({.prepare = ..., .summarize = ...});
bool setProgram(Program program);

} // namespace scrivlet::bench
