// Hostile inputs that the module's bounds end: each benchmark first checks
// that the bound gave its result (the look-up's alt text, a refused parse),
// then times it. The figure to watch is that each stays well under a second.
#include "BenchHost.h"
#include "BenchMarkup.h"
#include "BenchRegistration.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

namespace {

// <r><e>0</e>...</r>
std::string ManyElements(int count) {
    std::string xml = "<r>";
    for (int i = 0; i < count; ++i)
        xml += "<e>" + std::to_string(i) + "</e>";
    return xml + "</r>";
}

// About 115 KB: 250 nested namespace declarations around empty elements.
std::string NestedNamespaces() {
    std::string xml = "<r>";
    for (int i = 0; i < 250; ++i)
        xml += "<a xmlns:p" + std::to_string(i) + "=\"urn:p\">";
    while (xml.size() < 115'000)
        xml += "<b/>";
    for (int i = 0; i < 250; ++i)
        xml += "</a>";
    return xml + "</r>";
}

std::string ManyAttributes(int count) {
    std::string xml = "<?xml version=\"1.0\"?><body><p";
    for (int i = 0; i < count; ++i)
        xml += " a" + std::to_string(i) + "=\"v\"";
    return xml + "/></body>";
}

// A look-up whose selection runs into the step bound: the document is
// passed over and the alt text written. The record is cached before timing.
// The cache is cleared before each resolution: a document keeps what an
// expression selected in it, and the bound is what is measured here.
void RunawayLookup(benchmark::State& state, const std::string& record, const std::string& select) {
    tessmark::MemoryProvider provider;
    tessmark::ComPtr<ITaggedText> component = NewComponent();
    if (!component || component->SetSourceDataProvider(&provider) != S_OK) {
        state.SkipWithError("no component");
        return;
    }
    provider.ServeRecords(kRecordStream, {record});
    const std::u16string markup = tessmark::ToUtf16(LookupMarkup(select));
    tessmark::CallRecorder recorder;
    const HRESULT hr = component->ResolveTaggedText(kDocPath, markup.c_str(), 0, &recorder);
    if (hr != S_OK || recorder.PlainText() != tessmark::ToUtf16("Name: missing")) {
        state.SkipWithError("the selection was not passed over");
        return;
    }
    CountingSink sink;
    for (auto _ : state) {
        BenchModule().ClearSourceDataCache();
        benchmark::DoNotOptimize(component->ResolveTaggedText(kDocPath, markup.c_str(), 0, &sink));
    }
}

// Mark-up with too many attributes on one element is refused as not
// well-formed.
void RefusedMarkup(benchmark::State& state, const std::string& text) {
    tessmark::ComPtr<ITaggedText> component = NewComponent();
    const std::u16string markup = tessmark::ToUtf16(text);
    std::int32_t result = -1;
    if (!component || component->ValidateMarkup(markup.c_str(), &result) != S_FALSE) {
        state.SkipWithError("the mark-up was not refused");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(component->ValidateMarkup(markup.c_str(), &result));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

} // namespace

void RegisterHostileBenchmarks() {
    const std::string elements = ManyElements(10'000);
    benchmark::RegisterBenchmark("hostile/xpath-nested-comparison", RunawayLookup, elements,
                                 std::string("//e[//e[.=//e]]"))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("hostile/xpath-nested-descendants", RunawayLookup, elements,
                                 std::string("//*[//*[//*[//*]]]"))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("hostile/xpath-namespace-axis", RunawayLookup, NestedNamespaces(),
                                 std::string("//namespace::*"))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("hostile/attributes-50000", RefusedMarkup, ManyAttributes(50'000))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("hostile/attributes-100000", RefusedMarkup,
                                 ManyAttributes(100'000))
        ->Unit(benchmark::kMillisecond);
}

} // namespace bench
