// The workloads W1 to W4, each beside its peers in the same run, the
// resolutions per second on 1 to 8 threads, and the memory probes.
#ifndef TESSMARK_BENCH_WORKLOADS_H
#define TESSMARK_BENCH_WORKLOADS_H

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

void RegisterLetterBenchmarks();  // W1, and its resolutions on threads
void RegisterLookupsBenchmarks(); // W2, and its resolutions on threads
void RegisterStreamsBenchmarks(); // W3
void RegisterBlobBenchmarks();    // W4
/// Each probe runs in a child process of its own (see MemoryProbes.cpp).
void RegisterMemoryBenchmarks();

/// All of the above.
inline void RegisterWorkloadBenchmarks() {
    RegisterLetterBenchmarks();
    RegisterLookupsBenchmarks();
    RegisterStreamsBenchmarks();
    RegisterBlobBenchmarks();
    RegisterMemoryBenchmarks();
}

/// The argument that makes the benchmark executable run one memory probe and
/// print its figures instead of benchmarking: `--memory-probe NAME`.
inline constexpr char kMemoryProbeArgument[] = "--memory-probe";
/// Runs the probe named `name` and returns the process's exit code.
int RunMemoryProbe(const std::string& name);

} // namespace bench

#endif // TESSMARK_BENCH_WORKLOADS_H
