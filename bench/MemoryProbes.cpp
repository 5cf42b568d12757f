// Memory figures, each measured in a fresh process of its own so that one
// measurement's heap does not serve the next: the benchmark executable runs
// itself with `--memory-probe NAME`, and the child prints "figure value"
// lines that the parent reports as the benchmark's counters.
//
//   memory/source/*   resident memory of a cached source document (W2's,
//                     about 1 MB): the module's cache, or libxml2's own tree
//   memory/markup/*   peak resident memory of resolving a long tagged text,
//                     or of libxml2's tree of the same bytes
//   memory/soak/*     growth over a million warm W2 resolutions
//
// Resident figures are deltas of the process's resident set (VmRSS; VmHWM
// for peaks, reset through /proc/self/clear_refs); heap figures are deltas
// of the bytes held by live heap blocks, as the allocation counter sees them.
#include "AllocationCounter.h"
#include "ChildProcess.h"
#include "Libxml2Baseline.h"
#include "LookupsFixture.h"
#include "ProcessMemory.h"
#include "WorkloadNames.h"
#include "Workloads.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

namespace bench {

namespace {

using namespace workload;
using Figures = std::map<std::string, double>;

constexpr int kSoakWarmUp = 1000;
constexpr long kSoakResolutions = 1000000;
// A probe is not timed; this only ends one that hangs.
constexpr double kProbeDeadlineSeconds = 24 * 3600;

// The process's resident set and live heap at one moment.
struct Snapshot {
    std::int64_t resident = StatusBytes("VmRSS");
    std::int64_t heap = LiveHeapBytes();

    /// What was added since: the figures "rss_bytes" and, where
    /// allocations are counted, "heap_bytes".
    void AddGrowth(Figures& figures) const {
        figures["rss_bytes"] = static_cast<double>(StatusBytes("VmRSS") - resident);
        if (AllocationsCounted())
            figures["heap_bytes"] = static_cast<double>(LiveHeapBytes() - heap);
    }
    /// The highest either reached since ResetPeaks, over this snapshot.
    void AddPeakGrowth(Figures& figures) const {
        figures["rss_bytes"] = static_cast<double>(StatusBytes("VmHWM") - resident);
        if (AllocationsCounted())
            figures["heap_bytes"] = static_cast<double>(PeakHeapBytes() - heap);
    }
};

// Makes the peaks the current sizes again (VmHWM through clear_refs).
bool ResetPeaks() {
    ResetPeakHeapBytes();
    return ResetResidentPeak();
}

// A component that has resolved fields and a lookup once, so that what a
// first resolution sets up (libxml2, the locale, the captions) is not counted.
std::string WarmUp(HostedComponent& warm) {
    if (warm.provider.Blobs().ServeRecords(StreamKey(0), {StreamRecord(0)}) != S_OK)
        return "the warm-up record does not fit a blob";
    if (std::string problem = warm.Start(); !problem.empty())
        return problem;
    for (const std::string& markup : {MarkupOf(LetterPieces()), StreamLookupMarkup(0)}) {
        warm.markup = tessmark::ToUtf16(markup);
        if (warm.Resolve() != S_OK)
            return "the warm-up resolution failed";
    }
    return {};
}

void WarmUpLibxml2() {
    Parse(StreamRecord(0));
}

std::string SourceTessmark(Figures& figures) {
    HostedComponent hosted, warm;
    if (std::string problem = StartLookups(hosted); !problem.empty())
        return problem;
    if (std::string problem = WarmUp(warm); !problem.empty())
        return problem;
    const Snapshot before;
    // The fetch, the parse and the six lookups: the steady state of a cache.
    if (hosted.Resolve() != S_OK || hosted.provider.Fills() != 1)
        return "the lookup resolution failed";
    before.AddGrowth(figures);
    figures["source_bytes"] = static_cast<double>(SourceText().size());
    return {};
}

std::string SourceLibxml2(Figures& figures) {
    const std::string& text = SourceText();
    WarmUpLibxml2();
    const Snapshot before;
    const XmlDocHolder parsed = Parse(text);
    if (!parsed)
        return "libxml2 did not parse the source";
    before.AddGrowth(figures);
    figures["source_bytes"] = static_cast<double>(text.size());
    return {};
}

std::string MarkupTessmark(Figures& figures) {
    const std::string text = LongMarkup(kLongMarkupParagraphs);
    HostedComponent warm;
    if (std::string problem = WarmUp(warm); !problem.empty())
        return problem;
    warm.markup = tessmark::ToUtf16(text);
    const Snapshot before;
    if (!ResetPeaks())
        return "/proc/self/clear_refs cannot be written";
    const std::int64_t characters = warm.sink.Characters();
    if (warm.Resolve() != S_OK || warm.sink.Characters() == characters)
        return "the long mark-up did not resolve";
    before.AddPeakGrowth(figures);
    figures["markup_bytes"] = static_cast<double>(text.size());
    return {};
}

std::string MarkupLibxml2(Figures& figures) {
    const std::string text = LongMarkup(kLongMarkupParagraphs);
    const std::u16string markup = tessmark::ToUtf16(text); // as the module's probe holds it
    WarmUpLibxml2();
    const Snapshot before;
    if (!ResetPeaks())
        return "/proc/self/clear_refs cannot be written";
    const XmlDocHolder parsed = Parse(text);
    if (!parsed)
        return "libxml2 did not parse the long mark-up";
    before.AddPeakGrowth(figures);
    figures["markup_bytes"] = static_cast<double>(text.size());
    return {};
}

long SoakResolutions() {
    const char* chosen = std::getenv("TESSMARK_BENCH_SOAK_RESOLUTIONS");
    const long count = chosen ? std::strtol(chosen, nullptr, 10) : 0;
    return count > 0 ? count : kSoakResolutions;
}

std::string SoakTessmark(Figures& figures) {
    HostedComponent hosted;
    if (std::string problem = PrepareLookups(hosted); !problem.empty())
        return problem;
    for (int i = 0; i < kSoakWarmUp; ++i)
        if (hosted.Resolve() != S_OK)
            return "a warm-up resolution failed";
    const Snapshot before;
    const long resolutions = SoakResolutions();
    for (long i = 0; i < resolutions; ++i)
        if (hosted.Resolve() != S_OK)
            return "a resolution failed";
    Figures growth;
    before.AddGrowth(growth);
    figures["resolutions"] = static_cast<double>(resolutions);
    figures["rss_growth_bytes"] = growth["rss_bytes"];
    if (AllocationsCounted())
        figures["heap_growth_bytes"] = growth["heap_bytes"];
    return {};
}

using Probe = std::function<std::string(Figures&)>;

const std::map<std::string, Probe>& Probes() {
    static const std::map<std::string, Probe> probes = {
        {names::kSourceMemory, SourceTessmark}, {names::kSourceMemoryPeer, SourceLibxml2},
        {names::kMarkupMemory, MarkupTessmark}, {names::kMarkupMemoryPeer, MarkupLibxml2},
        {names::kSoak, SoakTessmark},
    };
    return probes;
}

// Runs this executable with the probe's argument; its figures, or why not.
std::string RunInChild(const std::string& name, Figures& figures) {
    const std::string executable = ThisExecutable();
    if (executable.empty())
        return "cannot find this executable";
    const ChildRun run =
        RunChild({executable, kMemoryProbeArgument, name}, "", kProbeDeadlineSeconds, false);
    if (!run.problem.empty())
        return run.problem;
    if (!run.finished)
        return "the probe process ran past its deadline";
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
        return "the probe process failed (its reason is on standard error)";
    std::istringstream lines(run.output);
    std::string figure;
    for (double value = 0; lines >> figure >> value;)
        figures[figure] = value;
    return figures.empty() ? "the probe printed no figures" : "";
}

void ProbeBenchmark(benchmark::State& state, const std::string& name) {
    Figures figures;
    std::string problem;
    for (auto _ : state)
        problem = RunInChild(name, figures);
    if (!problem.empty())
        return state.SkipWithError(problem.c_str());
    for (const auto& [figure, value] : figures)
        state.counters[figure] = value;
}

} // namespace

int RunMemoryProbe(const std::string& name) {
    const auto probe = Probes().find(name);
    if (probe == Probes().end()) {
        std::fprintf(stderr, "no memory probe named %s\n", name.c_str());
        return 2;
    }
    TrackLiveHeap();
    Figures figures;
    if (const std::string problem = probe->second(figures); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), problem.c_str());
        return 1;
    }
    for (const auto& [figure, value] : figures)
        std::printf("%s %.0f\n", figure.c_str(), value);
    return 0;
}

void RegisterMemoryBenchmarks() {
    for (const auto& entry : Probes())
        benchmark::RegisterBenchmark(entry.first.c_str(), ProbeBenchmark, entry.first)
            ->Iterations(1)
            ->Repetitions(1);
}

} // namespace bench
