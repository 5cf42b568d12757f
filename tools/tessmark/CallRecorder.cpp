/*
 * Stores the calls of a resolution as copies in calls_, so that they outlast the caller's strings.
 * The three sink methods go through Record, which turns an exception into an HRESULT.
 */
#include "CallRecorder.h"

#include <new>

namespace tessmark::cli {
namespace {

// Keeps a null pointer (nullopt) apart from an empty string.
std::optional<std::u16string> Copy(const char16_t* text) {
    return text ? std::optional<std::u16string>(text) : std::nullopt;
}

} // namespace

HRESULT CallRecorder::BeginOutput() {
    // Set before recording, so BeganOutput() holds even when Record fails.
    beganOutput_ = true;
    return Record(SinkCall::Kind::Begin, nullptr, nullptr);
}

HRESULT CallRecorder::AppendText(const char16_t* text, const char16_t* style) {
    return Record(SinkCall::Kind::Text, text, style);
}

HRESULT CallRecorder::AppendParagraph(const char16_t* style) {
    return Record(SinkCall::Kind::Paragraph, nullptr, style);
}

// No exception may travel back into the module through a sink call.
HRESULT CallRecorder::Record(SinkCall::Kind kind, const char16_t* text,
                             const char16_t* style) noexcept {
    try {
        calls_.push_back(SinkCall{kind, Copy(text), Copy(style)});
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace tessmark::cli
