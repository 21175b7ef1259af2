// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchMain.h"

#include "BenchSupport.h"
#include "Timing.h"

#include "platform/formats/media/MovieModule.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace scrivlet::bench {

namespace {

Program& program()
{
    static Program hooks;
    return hooks;
}

} // namespace

bool setProgram(Program hooks)
{
    program() = std::move(hooks);
    return true;
}

} // namespace scrivlet::bench

// Marks draw and read settings, so benchmarks run inside a GUI application on the offscreen
// platform, with settings in a private folder.
int main(int argc, char** argv)
{
    using namespace scrivlet::bench;
    QTemporaryDir home;
    prepareEnvironment(home);
    scrivlet::MovieModule::setLocation(QStringLiteral(SCRIVLET_MOVIE_MODULE));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (program().prepare && !program().prepare())
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (program().summarize)
        program().summarize(reporter);
    std::printf("(%s)\n", loadText().c_str());
    return 0;
}
