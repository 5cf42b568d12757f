// W3: one warm lookup in a component whose cache holds 10,000 streams, beside
// the same lookup in a component that holds only that stream. The stream
// looked up is the one cached last, the worst case for a search in cache
// order; the mark-up and the record are the same in both.
#include "TranscriptSink.h"
#include "WorkloadFixtures.h"
#include "WorkloadHost.h"
#include "WorkloadNames.h"
#include "Workloads.h"

namespace bench {

namespace {

using namespace workload;

constexpr int kLookedUp = kStreamCount - 1;

// Caches the last `streams` streams, the looked-up one last, and checks that
// the lookup finds its record's name. Returns "" when ready.
std::string Prepare(HostedComponent& hosted, int streams) {
    const int first = kStreamCount - streams;
    for (int index = first; index < kStreamCount; ++index)
        if (hosted.provider.Blobs().ServeRecords(StreamKey(index), {StreamRecord(index)}) != S_OK)
            return "a stream's record does not fit a blob";
    if (std::string problem = hosted.Start(); !problem.empty())
        return problem;
    if (first < kLookedUp) {
        hosted.markup = tessmark::ToUtf16(StreamFillMarkup(first, kLookedUp));
        if (hosted.Resolve() != S_OK)
            return "filling the cache failed";
    }
    hosted.markup = tessmark::ToUtf16(StreamLookupMarkup(kLookedUp));
    if (hosted.ResolveRecorded() != S_OK)
        return "ResolveTaggedText failed";
    if (EachRunInStyle(hosted.sink.Calls(), kDataStyle) !=
        std::vector<std::string>{StreamRecordName(kLookedUp)})
        return "the lookup did not find the stream's record";
    if (hosted.provider.Fills() != streams)
        return "the provider was not asked once per stream";
    return {};
}

void W3Lookup(benchmark::State& state, int streams) {
    HostedComponent hosted;
    if (const std::string problem = Prepare(hosted, streams); !problem.empty())
        return SkipBenchmark(state, problem);
    if (MeasureResolutions(state, hosted) && hosted.provider.Fills() != streams)
        state.SkipWithError("a warm lookup asked the provider again");
    state.counters["streams"] = streams;
}

} // namespace

void RegisterStreamsBenchmarks() {
    benchmark::RegisterBenchmark(names::kW3Many, W3Lookup, kStreamCount);
    benchmark::RegisterBenchmark(names::kW3One, W3Lookup, 1);
}

} // namespace bench
