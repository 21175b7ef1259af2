// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchSupport.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Marks draw and read settings, so benchmarks run inside a GUI application on the offscreen
// platform, with settings in a private folder.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    scrivlet::bench::prepareEnvironment(home);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
