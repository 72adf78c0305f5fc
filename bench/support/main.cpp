// The benchmarks' main: the hooks as start-up installs them, then the benchmarks.
#include <benchmark/benchmark.h>
#include "shell/main/hooks.h"

int main(int argc, char **argv)
{
    hooks_install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
