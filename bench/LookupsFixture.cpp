/*
 * Prepares a component for the look-up letter and checks its output against libxslt and libxml2.
 * StartLookups sets the mark-up, serves the source and starts the component; PrepareLookups does
 * the same, then resolves once and compares the recorded calls. Problems travel back as text, and
 * an empty string means success.
 */
#include "LookupsFixture.h"

#include "Libxml2Baseline.h"
#include "XPathPeer.h"
#include "XsltPeer.h"

namespace bench {

using namespace workload;

namespace {

// The module wrote what libxslt writes (the clock values left out), and its
// lookups found the texts that libxml2's own evaluation finds.
std::string CompareWithPeers(const std::vector<SinkCall>& calls) {
    const XmlDocHolder source = Parse(SourceText());
    if (!source)
        return "libxml2 did not parse the source document";
    const XsltPeer xslt(LookupLetter());
    if (!xslt.Compiled())
        return "libxslt did not compile the stylesheet";
    const std::optional<std::string> output = xslt.Apply(source.get());
    if (!output)
        return "libxslt did not apply the stylesheet";
    // The two sides read the clock at different moments, so equal output is only possible without
    // those values.
    if (WithoutClockValues(*output) != VisibleText(calls, kClockStyle))
        return "the module wrote other texts than libxslt";
    const std::vector<std::string> selects = LookupSelects(LookupLetter());
    const CompiledLookups byHand(source.get(), selects);
    std::vector<std::string> texts;
    if (!byHand.Ready() || !byHand.Texts(texts))
        return "libxml2 did not evaluate the lookups";
    // Checked before the comparison below, which pairs texts by position: a look-up with no node
    // or several would shift the ones after it.
    if (texts.size() != selects.size())
        return "a lookup does not select exactly one node";
    if (EachRunInStyle(calls, kDataStyle) != texts)
        return "the module's lookups found other texts than libxml2's";
    return {};
}

} // namespace

// Built on the first call and then shared, so the module and the peers work on the same text and
// the reference stays valid.
const std::string& SourceText() {
    static const std::string text = SourceDocument();
    return text;
}

const std::vector<Piece>& LookupLetter() {
    static const std::vector<Piece> pieces = LetterWithLookupsPieces();
    return pieces;
}

std::string StartLookups(HostedComponent& hosted) {
    hosted.markup = tessmark::ToUtf16(MarkupOf(LookupLetter()));
    if (hosted.provider.Blobs().ServeRecords(kSourceStream, {SourceText()}) != S_OK)
        return "the source does not fit a blob";
    return hosted.Start();
}

std::string PrepareLookups(HostedComponent& hosted) {
    if (std::string problem = StartLookups(hosted); !problem.empty())
        return problem;
    if (hosted.ResolveRecorded() != S_OK)
        return "ResolveTaggedText failed";
    // All look-ups of the letter have to share a single fetch of the source.
    if (hosted.provider.Fills() != 1)
        return "the source was not fetched exactly once";
    return CompareWithPeers(hosted.sink.Calls());
}

} // namespace bench
