// SPDX-License-Identifier: GPL-3.0-or-later
// A pen stroke growing point by point to 5,000 points, the way a long drag records it: every
// appended point thins and smooths the whole stroke again. One iteration is the whole stroke, so
// the time printed is the total for all 5,000 points.
#include "model/marks/Pen.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace scrivlet;

namespace {

constexpr int strokeLength = 5000;

// A looping scribble over a large canvas, moving a few points per mouse event and pixel-aligned
// like the recorded mouse locations.
Point scribblePoint(int i)
{
    const double t = i * 0.004;
    const double x = 1280 + 900 * std::sin(1.3 * t) + 120 * std::sin(9.1 * t);
    const double y = 720 + 500 * std::cos(1.7 * t) + 90 * std::cos(7.3 * t);
    return {std::round(x), std::round(y)};
}

void penStrokeGrowing(benchmark::State& state)
{
    for (auto _ : state) {
        auto stroke =
            std::static_pointer_cast<Pen>(Pen::descriptor().create(scribblePoint(0)));
        for (int i = 2; i < strokeLength; ++i)
            stroke->resizeByMovingHandle(-1, {}, scribblePoint(i));
        benchmark::DoNotOptimize(stroke->rect());
    }
}

} // namespace

BENCHMARK(penStrokeGrowing)
    ->Name("pen stroke growing to 5000 points")
    ->Unit(benchmark::kMillisecond);
