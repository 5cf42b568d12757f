// The test kit's TextSink: the host kit's CallRecorder, plus answers a test
// chooses, and the promises the module makes a sink checked (BeginOutput once
// and first, a text in every AppendText, no IUnknown calls; see Borrowed.h).
#ifndef TESSMARK_TESTS_KIT_RECORDINGSINK_H
#define TESSMARK_TESTS_KIT_RECORDINGSINK_H

#include "Borrowed.h"

#include <tessmark/TessmarkHost.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

namespace tessmark {
/// Readable form of a call in GoogleTest's messages (found beside SinkCall).
void PrintTo(const SinkCall& call, std::ostream* out);
} // namespace tessmark

namespace testkit {

using tessmark::SinkCall;

SinkCall Begin();
SinkCall Text(std::u16string text);
SinkCall Text(std::u16string text, std::u16string style);
SinkCall Paragraph();
SinkCall Paragraph(std::u16string style);

/// Readable form for test failure messages, e.g. `text "abc" style=null`.
std::string Describe(const SinkCall& call);

class RecordingSink : public Borrowed<tessmark::CallRecorder> {
public:
    HRESULT BeginOutput() override;
    HRESULT AppendText(const char16_t* text, const char16_t* style) override;
    HRESULT AppendParagraph(const char16_t* style) override;

    /// Makes the k-th call (1-based, counting every call) return `code`; the
    /// call is recorded all the same.
    void FailCall(std::size_t k, HRESULT code);
    /// Makes every AppendText of exactly `text` return `code`.
    void FailText(std::u16string text, HRESULT code);

private:
    HRESULT Answer(HRESULT recorded) const;

    std::size_t failAt_ = 0;
    HRESULT failCode_ = S_OK;
    std::optional<std::u16string> failText_;
    HRESULT failTextCode_ = S_OK;
};

/// Narrow (UTF-8) form of a UTF-16 text, for messages.
std::string Narrow(std::u16string_view text);
/// UTF-16 form of a UTF-8 text.
std::u16string Wide(std::string_view text);

} // namespace testkit

#endif // TESSMARK_TESTS_KIT_RECORDINGSINK_H
