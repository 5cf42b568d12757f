// Runs the benchmarks against the plug-in loaded as a host loads it, then
// prints each module benchmark as a ratio over its libxml2 baseline and the
// workloads beside their peers with their goals.
#include "BenchHost.h"
#include "BenchRegistration.h"
#include "GoalTable.h"
#include "HostileTable.h"
#include "Workloads.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // Keep the user's registry (and so the error log) out of the numbers
    // unless the caller names a registry file; this path cannot exist.
    setenv("TESSMARK_REGISTRY_FILE", "/dev/null/no-registry.reg", 0);
    xmlInitParser();
    if (argc == 3 && std::strcmp(argv[1], bench::kMemoryProbeArgument) == 0)
        return bench::RunMemoryProbe(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], bench::kHostileTableArgument) == 0)
        return bench::RunHostileTable(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], bench::kHostileCaseArgument) == 0)
        return bench::RunHostileCase(argc - 2, argv + 2);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const tessmark::Module& module = bench::BenchModule();
    if (!module.IsLoaded()) {
        std::fprintf(stderr, "cannot load %s: %s\n", module.Path().c_str(), module.Error().c_str());
        return 1;
    }
    benchmark::AddCustomContext("tessmark_module", module.Path());

    bench::RegisterMarkupBenchmarks();
    bench::RegisterLookupBenchmarks();
    bench::RegisterWorkloadBenchmarks();
    bench::RegisterHostileBenchmarks();
    bench::RegisterComponentBenchmarks();

    bench::GoalReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                       : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(std::cout);
    reporter.PrintGoals(std::cout);
    benchmark::Shutdown();
    return 0;
}
