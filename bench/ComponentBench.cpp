// What a merge pays for its components: creating one and releasing it, and
// emptying one stream of its cache through ISourceDataCache, beside the bare
// parse of the smallest document a record brings.
#include "BenchHost.h"
#include "BenchRegistration.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

namespace bench {
namespace {

void CreateAndRelease(benchmark::State& state) {
    for (auto _ : state) {
        tessmark::ComPtr<ITaggedText> component = NewComponent();
        if (!component)
            return state.SkipWithError("ClassFactoryFunc failed");
        benchmark::DoNotOptimize(component.get());
    }
}

void ClearOneStream(benchmark::State& state) {
    tessmark::ComPtr<ITaggedText> component = NewComponent();
    void* raw = nullptr;
    if (!component || component->QueryInterface(IID_ISourceDataCache, &raw) != S_OK)
        return state.SkipWithError("no ISourceDataCache");
    auto cache = tessmark::ComPtr<ISourceDataCache>::adopt(static_cast<ISourceDataCache*>(raw));
    for (auto _ : state)
        benchmark::DoNotOptimize(cache->ClearSourceData(u"customer"));
}

void BareSmallParse(benchmark::State& state) {
    static const char kRecord[] = "<customer id=\"C-1\"><name>Mira</name></customer>";
    for (auto _ : state)
        xmlFreeDoc(xmlReadMemory(kRecord, sizeof kRecord - 1, nullptr, "UTF-8", XML_PARSE_NONET));
}

} // namespace

void RegisterComponentBenchmarks() {
    benchmark::RegisterBenchmark("component/CreateAndRelease", CreateAndRelease);
    benchmark::RegisterBenchmark("component/ClearOneStream", ClearOneStream);
    benchmark::RegisterBenchmark("component/BareSmallParse", BareSmallParse);
}

} // namespace bench
