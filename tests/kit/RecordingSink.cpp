#include "RecordingSink.h"

#include <tessmark/TessmarkText.h>

namespace tessmark {

void PrintTo(const SinkCall& call, std::ostream* out) {
    *out << testkit::Describe(call);
}

} // namespace tessmark

namespace testkit {

SinkCall Begin() {
    return SinkCall{SinkCall::Kind::Begin, std::nullopt, std::nullopt};
}
SinkCall Text(std::u16string text) {
    return SinkCall{SinkCall::Kind::Text, std::move(text), std::nullopt};
}
SinkCall Text(std::u16string text, std::u16string style) {
    return SinkCall{SinkCall::Kind::Text, std::move(text), std::move(style)};
}
SinkCall Paragraph() {
    return SinkCall{SinkCall::Kind::Paragraph, std::nullopt, std::nullopt};
}
SinkCall Paragraph(std::u16string style) {
    return SinkCall{SinkCall::Kind::Paragraph, std::nullopt, std::move(style)};
}

std::string Narrow(std::u16string_view text) {
    return tessmark::ToUtf8(text);
}
std::u16string Wide(std::string_view text) {
    return tessmark::ToUtf16(text);
}

namespace {

// Appended piece by piece: GCC 12 warns (-Wrestrict) about `"..." + std::string&&`.
std::string Quoted(const std::optional<std::u16string>& text) {
    if (!text)
        return "null";
    std::string out = "\"";
    out += Narrow(*text);
    out += '"';
    return out;
}

} // namespace

std::string Describe(const SinkCall& call) {
    std::string out;
    switch (call.kind) {
    case SinkCall::Kind::Begin:
        return "begin";
    case SinkCall::Kind::Text:
        out = "text ";
        out += Quoted(call.text);
        break;
    case SinkCall::Kind::Paragraph:
        out = "paragraph";
        break;
    }
    out += " style=";
    out += Quoted(call.style);
    return out;
}

HRESULT RecordingSink::BeginOutput() {
    Promises().Check(Calls().empty(), "BeginOutput comes once, before any output");
    return Answer(tessmark::CallRecorder::BeginOutput());
}

HRESULT RecordingSink::AppendText(const char16_t* text, const char16_t* style) {
    Promises().Check(BeganOutput(), "AppendText comes after BeginOutput");
    Promises().Check(text != nullptr, "AppendText gets a text");
    const HRESULT hr = Answer(tessmark::CallRecorder::AppendText(text, style));
    return failText_ && text && *failText_ == text ? failTextCode_ : hr;
}

HRESULT RecordingSink::AppendParagraph(const char16_t* style) {
    Promises().Check(BeganOutput(), "AppendParagraph comes after BeginOutput");
    return Answer(tessmark::CallRecorder::AppendParagraph(style));
}

void RecordingSink::FailCall(std::size_t k, HRESULT code) {
    failAt_ = k;
    failCode_ = code;
}

void RecordingSink::FailText(std::u16string text, HRESULT code) {
    failText_ = std::move(text);
    failTextCode_ = code;
}

HRESULT RecordingSink::Answer(HRESULT recorded) const {
    return Failed(recorded) || Calls().size() != failAt_ ? recorded : failCode_;
}

} // namespace testkit
