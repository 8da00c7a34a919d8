#pragma once

#include <benchmark/benchmark.h>

// Runs the benchmarks named on the command line, after the caller has made the Qt application
// object its benchmarks need. Returns the exit code of main().
inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
