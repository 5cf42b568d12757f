/*
 * Stores what the module sends to a text sink as a list of SinkCall values, which tests compare
 * with ones built by Begin, Text and Paragraph. The three output methods go through Record, which
 * appends the call first and then picks the result, so a call made to fail is still in the list.
 */
#include "RecordingSink.h"

#include <tessmark/TessmarkText.h>

namespace testkit {

SinkCall Begin() {
    return SinkCall{SinkCall::Kind::Begin, {}, std::nullopt};
}
SinkCall Text(std::u16string text) {
    return SinkCall{SinkCall::Kind::Text, std::move(text), std::nullopt};
}
SinkCall Text(std::u16string text, std::u16string style) {
    return SinkCall{SinkCall::Kind::Text, std::move(text), std::move(style)};
}
SinkCall Paragraph() {
    return SinkCall{SinkCall::Kind::Paragraph, {}, std::nullopt};
}
SinkCall Paragraph(std::u16string style) {
    return SinkCall{SinkCall::Kind::Paragraph, {}, std::move(style)};
}

std::string Narrow(std::u16string_view text) {
    return tessmark::ToUtf8(text);
}
std::u16string Wide(std::string_view text) {
    return tessmark::ToUtf16(text);
}

std::string Describe(const SinkCall& call) {
    // Keeps a null style (null) apart from an empty one ("") in the message.
    std::string style = call.style ? "\"" + Narrow(*call.style) + "\"" : "null";
    switch (call.kind) {
    case SinkCall::Kind::Begin:
        return "begin";
    case SinkCall::Kind::Text:
        return "text \"" + Narrow(call.text) + "\" style=" + style;
    case SinkCall::Kind::Paragraph:
        return "paragraph style=" + style;
    }
    return "?";
}

void PrintTo(const SinkCall& call, std::ostream* out) {
    *out << Describe(call);
}

HRESULT RecordingSink::QueryInterface(const GUID& riid, void** ppv) {
    ++referenceCalls_;
    if (!ppv)
        return E_INVALIDARG;
    *ppv = nullptr;
    // IUnknown is the one interface answered; a query for another gets E_NOINTERFACE and a null
    // pointer.
    if (IsEqualGUID(riid, IID_IUnknown)) {
        *ppv = static_cast<TextSink*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

tessmark::RefCount RecordingSink::AddRef() {
    ++referenceCalls_;
    // A fixed number, as no count is kept: the sink lives as long as its owner keeps it, whatever
    // the module calls.
    return 2;
}

tessmark::RefCount RecordingSink::Release() {
    ++referenceCalls_;
    return 1;
}

HRESULT RecordingSink::BeginOutput() {
    return Record(Begin());
}

HRESULT RecordingSink::AppendText(const char16_t* text, const char16_t* style) {
    SinkCall call{SinkCall::Kind::Text, text ? std::u16string(text) : std::u16string(),
                  style ? std::optional<std::u16string>(style) : std::nullopt};
    // Compared before the call is recorded. A null text never matches, not even when the text to
    // fail is empty.
    const bool failThis = failText_ && text && *failText_ == text;
    HRESULT hr = Record(std::move(call));
    // A matching text's code wins over the one set by FailCall.
    return failThis ? failTextCode_ : hr;
}

HRESULT RecordingSink::AppendParagraph(const char16_t* style) {
    return Record(SinkCall{SinkCall::Kind::Paragraph,
                           {},
                           style ? std::optional<std::u16string>(style) : std::nullopt});
}

void RecordingSink::FailCall(std::size_t k, HRESULT code) {
    failAt_ = k;
    failCode_ = code;
}

void RecordingSink::FailText(std::u16string text, HRESULT code) {
    failText_ = std::move(text);
    failTextCode_ = code;
}

std::u16string RecordingSink::PlainText() const {
    // Text "a", a paragraph, then text "b" give "a\nb"; Begin adds nothing.
    std::u16string out;
    for (const SinkCall& call : calls_) {
        if (call.kind == SinkCall::Kind::Text)
            out += call.text;
        else if (call.kind == SinkCall::Kind::Paragraph)
            out += u'\n';
    }
    return out;
}

HRESULT RecordingSink::Record(SinkCall call) {
    calls_.push_back(std::move(call));
    // The size after the push is the call's 1-based number, so the initial failAt_ of 0 never
    // matches. Clear empties the list and so restarts the numbering.
    return calls_.size() == failAt_ ? failCode_ : S_OK;
}

} // namespace testkit
