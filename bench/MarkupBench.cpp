// Mark-up check and resolution, value and caption mode, each beside a
// libxml2 parse (and walk) of the same text.
#include "BenchHost.h"
#include "BenchMarkup.h"
#include "BenchRegistration.h"
#include "Libxml2Baseline.h"

#include <benchmark/benchmark.h>

namespace bench {

namespace {

constexpr std::int32_t kValueMode = 0;
constexpr std::int32_t kCaptionMode = 1;

// The trial call before the loop must return `expected`, so a wrong verdict is reported as an
// error instead of being timed. Mark-up is registered with S_OK and the plain sentence with
// S_FALSE.
void ValidateMarkup(benchmark::State& state, const std::string& text, HRESULT expected) {
    tessmark::ComPtr<ITaggedText> component = NewComponent();
    if (!component) {
        state.SkipWithError("ClassFactoryFunc failed");
        return;
    }
    // Converted once, ahead of the loop, so the timing covers the component's work and not the
    // change to UTF-16.
    const std::u16string markup = tessmark::ToUtf16(text);
    std::int32_t result = -1;
    if (component->ValidateMarkup(markup.c_str(), &result) != expected) {
        state.SkipWithError("ValidateMarkup gave an unexpected result");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(component->ValidateMarkup(markup.c_str(), &result));
    // Counts the UTF-8 size although the component reads UTF-16, because the libxml2 baselines
    // count the same bytes and the two throughputs stay comparable.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void ResolveTaggedText(benchmark::State& state, const std::string& text, std::int32_t mode) {
    tessmark::ComPtr<ITaggedText> component = NewComponent();
    if (!component) {
        state.SkipWithError("ClassFactoryFunc failed");
        return;
    }
    const std::u16string markup = tessmark::ToUtf16(text);
    CountingSink sink;
    // Measure only a resolution that produces output.
    if (component->ResolveTaggedText(kDocPath, markup.c_str(), mode, &sink) < 0 ||
        sink.Begins() != 1 || sink.Calls() == 0) {
        state.SkipWithError("the mark-up did not resolve");
        return;
    }
    // Stands between the trial resolution and the loop so that the trial's calls stay out of
    // `sink_calls`, which is the total divided by the iterations: 500 calls over 100 iterations
    // show as 5.
    sink.Reset();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            component->ResolveTaggedText(kDocPath, markup.c_str(), mode, &sink));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["sink_calls"] =
        benchmark::Counter(static_cast<double>(sink.Calls()), benchmark::Counter::kAvgIterations);
}

// The holder goes out of scope within each iteration, so the time includes freeing the tree as
// well as building it.
void ParseBaseline(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        XmlDocHolder doc = Parse(text);
        if (!doc) {
            state.SkipWithError("libxml2 did not parse the mark-up");
            // SkipWithError does not leave the loop by itself, so the break is needed to keep the
            // null document from being used.
            break;
        }
        benchmark::DoNotOptimize(doc.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void ParseAndWalkBaseline(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        XmlDocHolder doc = Parse(text);
        if (!doc) {
            state.SkipWithError("libxml2 did not parse the mark-up");
            break;
        }
        // Consuming the result of the walk keeps the optimiser from dropping it. The tree is
        // visited here because resolving also has to go through the content, where validation is
        // paired with a parse alone.
        benchmark::DoNotOptimize(Walk(*doc));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

} // namespace

void RegisterMarkupBenchmarks() {
    const std::string small = SmallMarkup();
    const std::string large = LargeMarkup(kLargeParagraphs);
    const std::string plain = "Quarterly summary, printed on request; see the appendix.";

    RegisterPair("validate/small", ValidateMarkup, ParseBaseline, small, S_OK);
    RegisterPair("validate/large", ValidateMarkup, ParseBaseline, large, S_OK);
    // Registered without a libxml2 partner, so it gets no row in the ratio table.
    benchmark::RegisterBenchmark("validate/plain", ValidateMarkup, plain, S_FALSE);

    RegisterPair("resolve/small", ResolveTaggedText, ParseAndWalkBaseline, small, kValueMode);
    RegisterPair("resolve/large", ResolveTaggedText, ParseAndWalkBaseline, large, kValueMode);
    RegisterPair("resolve-caption/large", ResolveTaggedText, ParseAndWalkBaseline, large,
                 kCaptionMode);
}

} // namespace bench
