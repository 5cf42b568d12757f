// A TextSink that records every call, for tests.
#ifndef TESSMARK_TESTS_KIT_RECORDINGSINK_H
#define TESSMARK_TESTS_KIT_RECORDINGSINK_H

#include <tessmark/ITaggedText.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace testkit {

/// One call the sink received. A null style is not the empty style.
struct SinkCall {
    enum class Kind { Begin, Text, Paragraph };
    Kind kind = Kind::Begin;
    std::u16string text;                 // AppendText only
    std::optional<std::u16string> style; // nullopt: the module passed null

    friend bool operator==(const SinkCall&, const SinkCall&) = default;
};

SinkCall Begin();
SinkCall Text(std::u16string text);
SinkCall Text(std::u16string text, std::u16string style);
SinkCall Paragraph();
SinkCall Paragraph(std::u16string style);

/// Readable form for test failure messages, e.g. `text "abc" style=null`.
std::string Describe(const SinkCall& call);
void PrintTo(const SinkCall& call, std::ostream* out);

class RecordingSink : public TextSink {
public:
    HRESULT QueryInterface(const GUID& riid, void** ppv) override;
    tessmark::RefCount AddRef() override;
    tessmark::RefCount Release() override;
    HRESULT BeginOutput() override;
    HRESULT AppendText(const char16_t* text, const char16_t* style) override;
    HRESULT AppendParagraph(const char16_t* style) override;

    /// Makes the k-th call (1-based, counting every call) return `code`; the
    /// call is recorded all the same.
    void FailCall(std::size_t k, HRESULT code);
    /// Makes every AppendText of exactly `text` return `code`.
    void FailText(std::u16string text, HRESULT code);

    const std::vector<SinkCall>& Calls() const { return calls_; }
    /// The texts of the AppendText calls joined, paragraph breaks as "\n".
    std::u16string PlainText() const;
    void Clear() { calls_.clear(); }
    /// IUnknown calls the module made on the sink (it should make none).
    int ReferenceCalls() const { return referenceCalls_; }

private:
    HRESULT Record(SinkCall call);

    std::vector<SinkCall> calls_;
    std::size_t failAt_ = 0;
    HRESULT failCode_ = S_OK;
    std::optional<std::u16string> failText_;
    HRESULT failTextCode_ = S_OK;
    int referenceCalls_ = 0;
};

/// Narrow (UTF-8) form of a UTF-16 text, for messages.
std::string Narrow(std::u16string_view text);
/// UTF-16 form of a UTF-8 text.
std::u16string Wide(std::string_view text);

} // namespace testkit

#endif // TESSMARK_TESTS_KIT_RECORDINGSINK_H
