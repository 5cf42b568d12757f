// Data lookups over a stream of N source documents: served from the
// component's cache (warm), and fetched and parsed afresh after
// ClearXMLSrcDataCacheFunc (cold), each beside the same XPath work in libxml2.
#include "BenchHost.h"
#include "BenchMarkup.h"
#include "BenchRegistration.h"
#include "Libxml2Baseline.h"

#include <benchmark/benchmark.h>

namespace bench {

namespace {

// Each count registers a warm and a fetch pair, each with its libxml2 baseline.
constexpr int kRecordCounts[] = {1, 16, 256};

// The provider and sink outlive the component that borrows them.
struct LookupSetup {
    tessmark::MemoryProvider provider;
    CountingSink sink;
    // Declared after the provider and the sink because members are destroyed in reverse order: the
    // component is released while both still exist.
    tessmark::ComPtr<ITaggedText> component;
    std::u16string markup;
    std::int64_t blobBytes = 0;
};

// A component with a provider serving `records` documents, checked to find
// the last one; the cache is warm afterwards. Null message: ready.
const char* Prepare(LookupSetup& setup, int records) {
    setup.component = NewComponent();
    if (!setup.component)
        return "ClassFactoryFunc failed";
    const std::string blob = tessmark::BuildBlob(Records(records));
    setup.blobBytes = static_cast<std::int64_t>(blob.size());
    setup.provider.Serve(kRecordStream, blob);
    if (setup.component->SetSourceDataProvider(&setup.provider) != S_OK)
        return "SetSourceDataProvider failed";
    setup.markup = tessmark::ToUtf16(LookupMarkup(LastRecordSelect(records)));
    // The check needs the text itself, so it records the calls; the timed loops use the setup's
    // CountingSink instead.
    tessmark::CallRecorder check;
    const HRESULT hr =
        setup.component->ResolveTaggedText(kDocPath, setup.markup.c_str(), 0, &check);
    const bool found = check.PlainText() == tessmark::ToUtf16("Name: " + LastRecordName(records));
    // Exactly one fill is also the starting count that LookupWarm and LookupFetch rely on in their
    // own checks after timing.
    if (hr != S_OK || !found || setup.provider.Fills() != 1)
        return "the lookup did not find the last record";
    return nullptr;
}

void LookupWarm(benchmark::State& state, int records) {
    LookupSetup setup;
    if (const char* problem = Prepare(setup, records)) {
        state.SkipWithError(problem);
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(
            setup.component->ResolveTaggedText(kDocPath, setup.markup.c_str(), 0, &setup.sink));
    // Still the one fill from Prepare. A higher count would mean that the timed calls included
    // fetches, so the figure is rejected.
    if (setup.provider.Fills() != 1)
        state.SkipWithError("a warm lookup asked the provider again");
    state.counters["records"] = records;
}

void LookupFetch(benchmark::State& state, int records) {
    LookupSetup setup;
    if (const char* problem = Prepare(setup, records)) {
        state.SkipWithError(problem);
        return;
    }
    const tessmark::Module& module = BenchModule();
    for (auto _ : state) {
        // Emptying the cache frees the documents: not part of the fetch.
        state.PauseTiming();
        module.ClearSourceDataCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            setup.component->ResolveTaggedText(kDocPath, setup.markup.c_str(), 0, &setup.sink));
    }
    // One fill from Prepare and one for each iteration: 100 iterations need 101. Fewer would mean
    // that some calls were served from the cache.
    if (static_cast<benchmark::IterationCount>(setup.provider.Fills()) != state.iterations() + 1)
        state.SkipWithError("a lookup after ClearXMLSrcDataCacheFunc did not fetch");
    state.SetBytesProcessed(state.iterations() * setup.blobBytes);
    state.counters["records"] = records;
}

// Keeps the order of the texts, which SelectFirstMatch follows when it looks for the first
// document that matches.
std::vector<XmlDocHolder> ParseRecords(const std::vector<std::string>& texts) {
    std::vector<XmlDocHolder> docs;
    docs.reserve(texts.size());
    for (const std::string& text : texts)
        docs.push_back(Parse(text));
    return docs;
}

void LookupWarmBaseline(benchmark::State& state, int records) {
    const std::string markup = LookupMarkup(LastRecordSelect(records));
    const std::string select = LastRecordSelect(records);
    // Parsed once before timing, as the counterpart of the warm cache; the mark-up is parsed
    // inside the loop because the module is handed it as text in each call.
    const std::vector<XmlDocHolder> docs = ParseRecords(Records(records));
    for (auto _ : state) {
        XmlDocHolder markupDoc = Parse(markup);
        benchmark::DoNotOptimize(Walk(*markupDoc));
        benchmark::DoNotOptimize(SelectFirstMatch(docs, select));
    }
    state.counters["records"] = records;
}

void LookupFetchBaseline(benchmark::State& state, int records) {
    const std::string markup = LookupMarkup(LastRecordSelect(records));
    const std::string select = LastRecordSelect(records);
    const std::vector<std::string> texts = Records(records);
    // Lives outside the loop so that the trees of one iteration are freed in the next one's pause;
    // declared inside, their release would be timed.
    std::vector<XmlDocHolder> docs;
    std::int64_t bytes = 0;
    for (const std::string& text : texts)
        bytes += static_cast<std::int64_t>(text.size() + 5);
    for (auto _ : state) {
        state.PauseTiming();
        docs.clear();
        state.ResumeTiming();
        XmlDocHolder markupDoc = Parse(markup);
        benchmark::DoNotOptimize(Walk(*markupDoc));
        // The parse of all records is timed here, which is what sets this baseline apart from the
        // warm one.
        docs = ParseRecords(texts);
        benchmark::DoNotOptimize(SelectFirstMatch(docs, select));
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["records"] = records;
}

} // namespace

void RegisterLookupBenchmarks() {
    // The count becomes part of the name, as in "lookup-fetch/16", and is also passed to both
    // functions of the pair.
    for (int records : kRecordCounts) {
        const std::string n = std::to_string(records);
        RegisterPair("lookup-warm/" + n, LookupWarm, LookupWarmBaseline, records);
        RegisterPair("lookup-fetch/" + n, LookupFetch, LookupFetchBaseline, records);
    }
}

} // namespace bench
