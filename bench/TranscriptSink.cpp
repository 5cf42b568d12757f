/*
 * Counts the output of resolutions and, while recording, stores it as a list of calls that the
 * free functions below turn into text for comparison. BeginOutput starts a fresh list, so the list
 * holds one resolution, while the counters run on across all of them.
 */
#include "TranscriptSink.h"

namespace bench {

HRESULT TranscriptSink::BeginOutput() {
    ++begins_;
    // Cleared only while recording, so the last transcript survives later measured resolutions.
    if (recording_)
        calls_.clear();
    return S_OK;
}

HRESULT TranscriptSink::AppendText(const char16_t* text, const char16_t* style) {
    if (!text)
        return S_OK;
    // The length is in UTF-16 units, so a character outside the basic plane counts as 2.
    const std::size_t length = std::char_traits<char16_t>::length(text);
    characters_ += static_cast<std::int64_t>(length);
    if (recording_)
        calls_.push_back({false, style ? style : u"", tessmark::ToUtf8(text)});
    return S_OK;
}

HRESULT TranscriptSink::AppendParagraph(const char16_t* style) {
    if (recording_)
        calls_.push_back({true, style ? style : u"", {}});
    return S_OK;
}

// Paragraph breaks carry a style too, but are passed over here even when it matches.
std::string RunsInStyle(const std::vector<SinkCall>& calls, const char16_t* style) {
    std::string joined;
    for (const SinkCall& call : calls)
        if (!call.paragraph && call.style == style)
            joined += call.text;
    return joined;
}

std::vector<std::string> EachRunInStyle(const std::vector<SinkCall>& calls, const char16_t* style) {
    std::vector<std::string> runs;
    for (const SinkCall& call : calls)
        if (!call.paragraph && call.style == style)
            runs.push_back(call.text);
    return runs;
}

std::string VisibleText(const std::vector<SinkCall>& calls, const char16_t* omittedStyle) {
    std::string text;
    for (const SinkCall& call : calls) {
        if (call.paragraph)
            text += '\n';
        else if (call.style != omittedStyle)
            text += call.text;
    }
    return text;
}

} // namespace bench
