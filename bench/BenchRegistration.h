// Registration of the benchmark families; each module benchmark is
// registered with its libxml2 baseline under the baseline's name.
#ifndef TESSMARK_BENCH_BENCHREGISTRATION_H
#define TESSMARK_BENCH_BENCHREGISTRATION_H

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

void RegisterMarkupBenchmarks();
void RegisterLookupBenchmarks();
void RegisterHostileBenchmarks();
void RegisterComponentBenchmarks();

/// `name` runs module(state, input, extra...); "libxml2/<name>" runs
/// baseline(state, input) in the same run, for the ratio table.
template <typename ModuleFn, typename BaselineFn, typename Input, typename... Extra>
void RegisterPair(const std::string& name, ModuleFn module, BaselineFn baseline, const Input& input,
                  Extra... extra) {
    benchmark::RegisterBenchmark(name.c_str(), module, input, extra...);
    benchmark::RegisterBenchmark((kBaselinePrefix + name).c_str(), baseline, input);
}

} // namespace bench

#endif // TESSMARK_BENCH_BENCHREGISTRATION_H
