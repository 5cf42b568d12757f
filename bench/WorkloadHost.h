// The host side of the workloads, built on the public host kit: the module
// loaded with dlopen through tessmark::Module, a provider that counts its
// fills, and the allocation counters a benchmark reports.
#ifndef TESSMARK_BENCH_WORKLOADHOST_H
#define TESSMARK_BENCH_WORKLOADHOST_H

#include "AllocationCounter.h"
#include "TranscriptSink.h"

#include <tessmark/TessmarkHost.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace bench {

/// The plug-in under measurement, loaded once per process:
/// $TESSMARK_BENCH_MODULE when set, else the Tessmark.so of this build.
const tessmark::Module& TessmarkModule();

/// A new component, or null (with the reason in `problem`).
tessmark::ComPtr<ITaggedText> NewComponent(std::string& problem);

/// Serves blobs from memory (tessmark::MemoryProvider) and counts the
/// completed fills, the second call of each fetch.
class CountingProvider final : public tessmark::ProviderBase {
public:
    tessmark::MemoryProvider& Blobs() { return blobs_; }
    std::int64_t Fills() const { return fills_; }

    HRESULT GetSourceData(const char16_t* path, const char16_t* key, std::int32_t* size,
                          char** buffer) override;

private:
    tessmark::MemoryProvider blobs_;
    std::int64_t fills_ = 0;
};

/// A component with the host objects it borrows (declared first, so they
/// outlive it) and the tagged text it resolves.
struct HostedComponent {
    CountingProvider provider;
    TranscriptSink sink;
    tessmark::ComPtr<ITaggedText> component;
    std::u16string markup;

    /// Creates the component and sets the provider on it: "" or what failed.
    std::string Start();
    /// Resolves `markup` into the sink in value mode for the fixtures' document.
    HRESULT Resolve();
    /// The same with the sink recording; the calls stay in sink.Calls().
    HRESULT ResolveRecorded();
};

/// Reports the blocks and bytes the calling thread asked for between its
/// construction and Report, per iteration, as the counters "allocs" and
/// "alloc_bytes"; on several threads, the mean over all their iterations.
class AllocationMeter {
public:
    AllocationMeter() : start_(ThreadAllocations()) {}
    void Report(benchmark::State& state) const;

private:
    AllocationCounts start_;
};

/// Ends a benchmark that cannot measure: records `problem` as its error and
/// runs the (now empty) loop, so that the other threads of a multi-threaded
/// benchmark are not left waiting for this one.
void SkipBenchmark(benchmark::State& state, const std::string& problem);

/// Times `hosted` resolving its mark-up once per iteration, after
/// `beforeEach()`, and reports the allocations. False, with the benchmark's
/// error set, when a resolution did not return S_OK.
template <typename BeforeEach>
bool MeasureResolutions(benchmark::State& state, HostedComponent& hosted, BeforeEach beforeEach) {
    HRESULT failure = S_OK;
    const AllocationMeter meter;
    for (auto _ : state) {
        beforeEach();
        if (const HRESULT hr = hosted.Resolve(); hr != S_OK)
            failure = hr;
    }
    meter.Report(state);
    if (failure != S_OK)
        state.SkipWithError("a resolution failed");
    return failure == S_OK;
}
inline bool MeasureResolutions(benchmark::State& state, HostedComponent& hosted) {
    return MeasureResolutions(state, hosted, [] {});
}

/// The names of the counters AllocationMeter sets.
inline constexpr char kAllocsCounter[] = "allocs";
inline constexpr char kAllocBytesCounter[] = "alloc_bytes";

} // namespace bench

#endif // TESSMARK_BENCH_WORKLOADHOST_H
