// W4: fetch and parse a blob of 100 records of about 100 KB each: the first
// lookup after ClearXMLSrcDataCacheFunc (which runs with the timer paused),
// beside libxml2 parsing the same records with xmlReadMemory. The lookup only
// the last record answers, so it reaches every record.
#include "Libxml2Baseline.h"
#include "TranscriptSink.h"
#include "WorkloadFixtures.h"
#include "WorkloadHost.h"
#include "WorkloadNames.h"
#include "Workloads.h"
#include "XPathPeer.h"

namespace bench {

namespace {

using namespace workload;

const std::vector<std::string>& Records() {
    static const std::vector<std::string> records = BlobRecords();
    return records;
}

std::int64_t RecordBytes() {
    std::int64_t bytes = 0;
    for (const std::string& record : Records())
        bytes += static_cast<std::int64_t>(record.size());
    return bytes;
}

// The module fetches the blob once and its lookup finds what libxml2 finds
// in its own parse of the last record. Returns "" when ready.
std::string Prepare(HostedComponent& hosted) {
    if (hosted.provider.Blobs().ServeRecords(kBlobStream, Records()) != S_OK)
        return "the records do not fit a blob";
    if (std::string problem = hosted.Start(); !problem.empty())
        return problem;
    hosted.markup = tessmark::ToUtf16(BlobLookupMarkup());
    if (hosted.ResolveRecorded() != S_OK)
        return "ResolveTaggedText failed";
    if (hosted.provider.Fills() != 1)
        return "the blob was not fetched exactly once";

    const XmlDocHolder last = Parse(Records().back());
    const CompiledLookups byHand(last.get(), {BlobLastRecordSelect()});
    std::vector<std::string> expected;
    if (!byHand.Ready() || !byHand.Texts(expected) || expected.size() != 1)
        return "libxml2 did not find the last record's first item";
    if (EachRunInStyle(hosted.sink.Calls(), kDataStyle) != expected)
        return "the module's lookup found another text than libxml2's";
    return {};
}

void W4Tessmark(benchmark::State& state) {
    HostedComponent hosted;
    if (const std::string problem = Prepare(hosted); !problem.empty())
        return SkipBenchmark(state, problem);
    const tessmark::Module& module = TessmarkModule();
    // Emptying the cache frees the documents: not part of the fetch.
    const auto clear = [&] {
        state.PauseTiming();
        module.ClearSourceDataCache();
        state.ResumeTiming();
    };
    if (MeasureResolutions(state, hosted, clear) &&
        hosted.provider.Fills() != state.iterations() + 1)
        state.SkipWithError("a lookup after ClearXMLSrcDataCacheFunc did not fetch");
    state.SetBytesProcessed(state.iterations() * RecordBytes());
}

void W4Parse(benchmark::State& state) {
    {
        HostedComponent hosted;
        if (const std::string problem = Prepare(hosted); !problem.empty())
            return SkipBenchmark(state, problem);
    }
    std::vector<XmlDocHolder> parsed;
    parsed.reserve(Records().size());
    bool failed = false;
    const AllocationMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        parsed.clear();
        state.ResumeTiming();
        for (const std::string& record : Records()) {
            parsed.push_back(Parse(record));
            failed |= !parsed.back();
        }
    }
    meter.Report(state);
    if (failed)
        state.SkipWithError("libxml2 did not parse a record");
    state.SetBytesProcessed(state.iterations() * RecordBytes());
}

} // namespace

void RegisterBlobBenchmarks() {
    benchmark::RegisterBenchmark(names::kW4, W4Tessmark)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(names::kW4Parse, W4Parse)->Unit(benchmark::kMillisecond);
}

} // namespace bench
