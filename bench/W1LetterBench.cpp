// W1: cold resolution of a new tagged text of about 1 KB with six fields and
// no lookups, beside a bare libxml2 parse (xmlReadMemory + xmlFreeDoc) of the
// same bytes. Every resolution gets a text the module has not seen: a serial
// in it changes each time, in the module's UTF-16 copy and in libxml2's UTF-8
// copy alike.
#include "Libxml2Baseline.h"
#include "TranscriptSink.h"
#include "WorkloadFixtures.h"
#include "WorkloadHost.h"
#include "WorkloadNames.h"
#include "Workloads.h"

#include <libxml/tree.h>

namespace bench {

namespace {

using namespace workload;

// The letter as UTF-8 and UTF-16, and where its serial stands in each.
struct Letter {
    std::string utf8 = MarkupOf(LetterPieces());
    std::u16string utf16 = tessmark::ToUtf16(utf8);
    std::size_t serialAt8 = utf8.find(kSerialPlaceholder);
    std::size_t serialAt16 = utf16.find(tessmark::ToUtf16(kSerialPlaceholder));

    template <typename Text> static void Stamp(Text& text, std::size_t at, std::uint32_t serial) {
        for (std::size_t i = kSerialPlaceholder.size(); i-- > 0; serial /= 10)
            text[at + i] = static_cast<typename Text::value_type>('0' + serial % 10);
    }
    void Stamp8(std::uint32_t serial) { Stamp(utf8, serialAt8, serial); }
};

void JoinTextNodes(const xmlNode* node, std::string& out) {
    for (; node; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
            out += reinterpret_cast<const char*>(node->content);
        else if (node->type == XML_ELEMENT_NODE)
            JoinTextNodes(node->children, out);
    }
}

// The module's runs in the body style are libxml2's text nodes of the same
// bytes, and its name and folder fields write the document path's parts.
std::string CheckLetter() {
    HostedComponent hosted;
    if (std::string problem = hosted.Start(); !problem.empty())
        return problem;
    const Letter letter;
    if (letter.serialAt8 == std::string::npos || letter.serialAt16 == std::u16string::npos)
        return "the letter has no serial";
    hosted.markup = letter.utf16;
    if (hosted.ResolveRecorded() != S_OK)
        return "ResolveTaggedText failed";
    const std::vector<SinkCall>& calls = hosted.sink.Calls();
    const XmlDocHolder parsed = Parse(letter.utf8);
    if (!parsed)
        return "libxml2 did not parse the letter";
    std::string texts;
    JoinTextNodes(xmlDocGetRootElement(parsed.get()), texts);
    if (RunsInStyle(calls, kBodyStyle) != texts)
        return "the module's text runs differ from libxml2's text nodes";
    const std::string fields = std::string(kDocName) + kDocFolder + kDocName + kDocFolder;
    if (RunsInStyle(calls, kFieldStyle) != fields)
        return "the document name and folder fields wrote something else";
    if (EachRunInStyle(calls, kClockStyle).size() != 2)
        return "the clock fields did not write";
    return {};
}

void W1Tessmark(benchmark::State& state) {
    if (const std::string problem = CheckLetter(); !problem.empty())
        return SkipBenchmark(state, problem);
    HostedComponent hosted;
    if (const std::string problem = hosted.Start(); !problem.empty())
        return SkipBenchmark(state, problem);
    const Letter letter;
    hosted.markup = letter.utf16;
    std::uint32_t serial = 0;
    MeasureResolutions(state, hosted,
                       [&] { Letter::Stamp(hosted.markup, letter.serialAt16, ++serial); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(letter.utf8.size()));
    state.SetItemsProcessed(state.iterations());
}

void W1Parse(benchmark::State& state) {
    if (const std::string problem = CheckLetter(); !problem.empty())
        return SkipBenchmark(state, problem);
    Letter letter;
    bool failed = false;
    std::uint32_t serial = 0;
    const AllocationMeter meter;
    for (auto _ : state) {
        letter.Stamp8(++serial);
        XmlDocHolder parsed = Parse(letter.utf8);
        failed |= !parsed;
        benchmark::DoNotOptimize(parsed.get());
    }
    meter.Report(state);
    if (failed)
        state.SkipWithError("libxml2 did not parse the letter");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(letter.utf8.size()));
}

} // namespace

void RegisterLetterBenchmarks() {
    benchmark::RegisterBenchmark(names::kW1, W1Tessmark);
    benchmark::RegisterBenchmark(names::kW1Parse, W1Parse);
    // One component per thread, resolutions per second of them all.
    auto* threads = benchmark::RegisterBenchmark(names::kThreadsW1, W1Tessmark);
    for (int count : names::kThreadCounts)
        threads->Threads(count);
    threads->UseRealTime();
}

} // namespace bench
