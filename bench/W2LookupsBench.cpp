// W2: the W1 letter with six lookups (three [@id='...'] scans, three
// positional steps) over a cached source document of 5,000 records (about
// 1 MB), resolved again and again; beside libxslt applying a precompiled
// equivalent stylesheet to the parsed source, and beside the same lookups by
// hand with libxml2 (compiled expressions, one reused XPath context).
#include "Libxml2Baseline.h"
#include "LookupsFixture.h"
#include "WorkloadNames.h"
#include "Workloads.h"
#include "XPathPeer.h"
#include "XsltPeer.h"

namespace bench {

namespace {

using namespace workload;

void W2Tessmark(benchmark::State& state) {
    HostedComponent hosted;
    if (const std::string problem = PrepareLookups(hosted); !problem.empty())
        return SkipBenchmark(state, problem);
    if (MeasureResolutions(state, hosted) && hosted.provider.Fills() != 1)
        state.SkipWithError("a warm resolution asked the provider again");
    state.SetItemsProcessed(state.iterations());
}

// The peers measure after the module's output was checked against theirs.
std::string CheckModule() {
    HostedComponent hosted;
    return PrepareLookups(hosted);
}

void W2Xslt(benchmark::State& state) {
    if (const std::string problem = CheckModule(); !problem.empty())
        return SkipBenchmark(state, problem);
    const XmlDocHolder source = Parse(SourceText());
    const XsltPeer xslt(LookupLetter());
    bool failed = false;
    const AllocationMeter meter;
    for (auto _ : state) {
        const std::optional<std::string> output = xslt.Apply(source.get());
        failed |= !output;
        benchmark::DoNotOptimize(output);
    }
    meter.Report(state);
    if (failed)
        state.SkipWithError("libxslt did not apply the stylesheet");
}

void W2XPath(benchmark::State& state) {
    if (const std::string problem = CheckModule(); !problem.empty())
        return SkipBenchmark(state, problem);
    const XmlDocHolder source = Parse(SourceText());
    const CompiledLookups byHand(source.get(), LookupSelects(LookupLetter()));
    const AllocationMeter meter;
    for (auto _ : state)
        benchmark::DoNotOptimize(byHand.Run());
    meter.Report(state);
}

} // namespace

void RegisterLookupsBenchmarks() {
    benchmark::RegisterBenchmark(names::kW2, W2Tessmark);
    benchmark::RegisterBenchmark(names::kW2Xslt, W2Xslt);
    benchmark::RegisterBenchmark(names::kW2XPath, W2XPath);
    // One component per thread, each with its own cached source.
    auto* threads = benchmark::RegisterBenchmark(names::kThreadsW2, W2Tessmark);
    for (int count : names::kThreadCounts)
        threads->Threads(count);
    threads->UseRealTime();
}

} // namespace bench
