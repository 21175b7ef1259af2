// SPDX-License-Identifier: GPL-3.0-or-later
// The mosaic of a 5120 × 2880 capture (a 5K display at 2x) against the closest plain way to get
// one: QImage scaled down by 10 with smooth filtering and back up with nearest sampling. Ours
// also edge-clamps, blurs and centres its grid; it should still be the faster of the two and stay
// under 50 ms.
//
// The process is pinned to one CPU before anything runs, because the goal is for one core and
// Qt spreads a large smooth scale over several threads. At the end it prints both times in
// milliseconds and their ratio.
#include "SummaryReporter.h"
#include "model/content/ImageOperations.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

using namespace scrivlet;

namespace {

constexpr int kWidth = 5120;
constexpr int kHeight = 2880;

// Opaque gradients with noise, so neither method meets flat runs it could take short cuts on.
const Picture& capture()
{
    static const Picture picture = [] {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        uint32_t seed = 12345;
        for (int y = 0; y < kHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 27);
                line[x] =
                    qRgb((x / 20 + noise) & 255, (y / 12 + noise) & 255, (x + y + noise) & 255);
            }
        }
        return Picture::fromPixels(image, 2);
    }();
    return picture;
}

void pixelate(benchmark::State& state)
{
    const Picture& picture = capture();
    for (auto _ : state)
        benchmark::DoNotOptimize(pixelateImage(picture));
}

void scaledDownAndUp(benchmark::State& state)
{
    const QImage& image = capture().pixels();
    for (auto _ : state) {
        const QImage small = image.scaled(kWidth / 10, kHeight / 10, Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation);
        benchmark::DoNotOptimize(
            small.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
}

const char* const kOurs = "pixelateImage 5120x2880";
const char* const kPlain = "QImage scaled down smooth, up nearest 5120x2880";

BENCHMARK(pixelate)->Name(kOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(scaledDownAndUp)->Name(kPlain)->Unit(benchmark::kMillisecond);

void pinToOneCpu()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0)
            std::printf("Pinned to CPU %d\n", cpu);
        return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    pinToOneCpu();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    capture(); // made before timing starts
    scrivlet::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ours = reporter.milliseconds.find(kOurs);
    const auto plain = reporter.milliseconds.find(kPlain);
    if (ours != reporter.milliseconds.end() && plain != reporter.milliseconds.end()) {
        std::printf("\npixelateImage:            %8.2f ms (goal: under 50 ms)\n", ours->second);
        std::printf("scaled down/up (plain):   %8.2f ms\n", plain->second);
        std::printf("ratio pixelate / plain:   %8.3f (goal: at most 1)\n",
                    ours->second / plain->second);
    }
    return 0;
}
