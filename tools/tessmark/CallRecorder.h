// The command's TextSink: keeps every call of a resolution, in order.
#ifndef TESSMARK_TOOLS_TESSMARK_CALLRECORDER_H
#define TESSMARK_TOOLS_TESSMARK_CALLRECORDER_H

#include <tessmark/TessmarkHost.h>

#include <optional>
#include <string>
#include <vector>

namespace tessmark::cli {

struct SinkCall {
    enum class Kind { Begin, Text, Paragraph };
    Kind kind = Kind::Begin;
    std::optional<std::u16string> text;  // Text only; nullopt for a null text
    std::optional<std::u16string> style; // nullopt for a null style
};

class CallRecorder final : public SinkBase {
public:
    HRESULT BeginOutput() override;
    HRESULT AppendText(const char16_t* text, const char16_t* style) override;
    HRESULT AppendParagraph(const char16_t* style) override;

    const std::vector<SinkCall>& Calls() const { return calls_; }
    /// False when the module never began output: the mark-up did not parse.
    bool BeganOutput() const { return beganOutput_; }

private:
    HRESULT Record(SinkCall::Kind kind, const char16_t* text, const char16_t* style) noexcept;

    std::vector<SinkCall> calls_;
    bool beganOutput_ = false;
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_CALLRECORDER_H
