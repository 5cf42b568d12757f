/*
 * Loads the module once, creates components from it and runs them against hosts in memory. A
 * benchmark calls Start, sets the mark-up and then resolves; the component is given
 * CountingProvider for its source data and the sink for its output. Set-up failures come back as
 * text for SkipBenchmark to report.
 */
#include "WorkloadHost.h"

#include "WorkloadFixtures.h"

#include <cstdlib>

namespace bench {

const tessmark::Module& TessmarkModule() {
    static const tessmark::Module module([] {
        // An empty variable counts as unset. The static is initialised on the first call, so later
        // changes to the environment have no effect.
        const char* chosen = std::getenv("TESSMARK_BENCH_MODULE");
        return std::string(chosen && *chosen ? chosen : TESSMARK_MODULE_PATH);
    }());
    return module;
}

tessmark::ComPtr<ITaggedText> NewComponent(std::string& problem) {
    const tessmark::Module& module = TessmarkModule();
    if (!module.IsLoaded()) {
        problem = "the module is not loaded: " + module.Error();
        return nullptr;
    }
    auto [hr, component] = module.CreateComponent();
    if (Failed(hr))
        problem = "ClassFactoryFunc failed";
    // A structured binding is not moved implicitly on return, so std::move avoids a copy of the
    // ComPtr.
    return std::move(component);
}

HRESULT CountingProvider::GetSourceData(const char16_t* path, const char16_t* key,
                                        std::int32_t* size, char** buffer) {
    const HRESULT hr = blobs_.GetSourceData(path, key, size, buffer);
    if (buffer && hr == S_OK)
        ++fills_;
    return hr;
}

std::string HostedComponent::Start() {
    std::string problem;
    component = NewComponent(problem);
    if (!component)
        return problem;
    // The component is given the address of a member, so this struct must stay where it is once
    // started.
    if (component->SetSourceDataProvider(&provider) != S_OK)
        return "SetSourceDataProvider failed";
    return {};
}

HRESULT HostedComponent::Resolve() {
    constexpr std::int32_t kValueMode = 0;
    return component->ResolveTaggedText(workload::kDocPath, markup.c_str(), kValueMode, &sink);
}

HRESULT HostedComponent::ResolveRecorded() {
    sink.Record(true);
    const HRESULT hr = Resolve();
    sink.Record(false);
    return hr;
}

void AllocationMeter::Report(benchmark::State& state) const {
    if (!AllocationsCounted())
        return;
    // Read before the counters are added, so that their map entries are not counted.
    const AllocationCounts now = ThreadAllocations();
    // Google Benchmark sums a counter and the iterations over the threads
    // that ran, so kAvgIterations gives the mean per iteration of them all.
    constexpr auto kPerIteration = benchmark::Counter::kAvgIterations;
    state.counters[kAllocsCounter] =
        benchmark::Counter(static_cast<double>(now.blocks - start_.blocks), kPerIteration);
    state.counters[kAllocBytesCounter] =
        benchmark::Counter(static_cast<double>(now.bytes - start_.bytes), kPerIteration);
}

void SkipBenchmark(benchmark::State& state, const std::string& problem) {
    state.SkipWithError(problem.c_str());
    for (auto _ : state) {
    }
}

} // namespace bench
