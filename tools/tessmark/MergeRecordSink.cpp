/*
 * Turns the sink calls of one record at a time into output bytes. StartRecord resets the text
 * flag, the calls then go through Guarded to the formatter picked at construction, and
 * FinishRecord moves the bytes and the flag into the record's extras. That formatter either writes
 * as calls arrive or, as KeptCalls does, stores them and renders them all in Finish.
 */
#include "MergeRecordSink.h"

#include "RecordsReader.h"
#include "TerminalText.h"

#include <new>
#include <string>

namespace tessmark::cli {
namespace {

// The formats that lay out a resolution as a whole (its blocks, its page,
// its colour legend): the calls kept for the record, then written as render
// writes them.
class KeptCalls final : public CallFormatter {
public:
    explicit KeptCalls(const WriterOptions& writer) : writer_(writer) {}

    void Begin() override { calls_.emplace_back().kind = SinkCall::Kind::Begin; }
    void Text(const char16_t* text, const char16_t* style) override {
        SinkCall& call = calls_.emplace_back();
        call.kind = SinkCall::Kind::Text;
        // A null pointer stays an empty optional, so it remains distinct from an empty string when
        // rendered.
        if (text)
            call.text.emplace(text);
        if (style)
            call.style.emplace(style);
    }
    void Paragraph(const char16_t* style) override {
        SinkCall& call = calls_.emplace_back();
        call.kind = SinkCall::Kind::Paragraph;
        if (style)
            call.style.emplace(style);
    }
    std::string Finish() override {
        std::string bytes = FormatRendered(writer_, calls_);
        // The same formatter serves the next record, which must not inherit these calls.
        calls_.clear();
        return bytes;
    }

private:
    // A reference, which is why the sink's writer options have to outlive it.
    const WriterOptions& writer_;
    std::vector<SinkCall> calls_;
};

std::unique_ptr<CallFormatter> FormatterFor(const WriterOptions& writer) {
    switch (writer.format) {
    case OutputFormat::Json:
        return std::make_unique<JsonFormatter>();
    case OutputFormat::Html:
        return std::make_unique<KeptCalls>(writer);
    // Ansi without colour falls through to the plain text formatter, which ignores styles and
    // needs no stored calls.
    case OutputFormat::Ansi:
        if (writer.colour)
            return std::make_unique<KeptCalls>(writer);
        break;
    case OutputFormat::Text:
        break;
    }
    return std::make_unique<TextFormatter>();
}

std::u16string Shown(const char16_t* text) {
    return ToUtf16(ShowControls(ToUtf8(text)));
}

} // namespace

MergeRecordSink::MergeRecordSink(const WriterOptions& writer, ControlsShown shown)
    : shown_(shown), formatter_(FormatterFor(writer)) {}

// No exception may travel back into the module through a sink call.
template <typename Call> HRESULT MergeRecordSink::Guarded(Call&& call) noexcept {
    try {
        call();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT MergeRecordSink::BeginOutput() {
    return Guarded([&] { formatter_->Begin(); });
}

HRESULT MergeRecordSink::AppendText(const char16_t* text, const char16_t* style) {
    return Guarded([&] {
        // Judged on the text as passed in, and sticky: one non-empty text marks the record until
        // StartRecord.
        wroteText_ = wroteText_ || (text != nullptr && *text != 0);
        if ((shown_.text && text) || (shown_.styles && style)) {
            // Named locals keep the converted strings alive while the formatter reads their
            // pointers. A null argument is still passed on as null, never as the u"" placeholder.
            const std::u16string shownText = shown_.text && text ? Shown(text) : u"";
            const std::u16string shownStyle = shown_.styles && style ? Shown(style) : u"";
            formatter_->Text(shown_.text && text ? shownText.c_str() : text,
                             shown_.styles && style ? shownStyle.c_str() : style);
            return;
        }
        formatter_->Text(text, style);
    });
}

HRESULT MergeRecordSink::AppendParagraph(const char16_t* style) {
    return Guarded([&] {
        if (shown_.styles && style)
            formatter_->Paragraph(Shown(style).c_str());
        else
            formatter_->Paragraph(style);
    });
}

// FinishRecord, after every resolution, left the formatter empty.
void MergeRecordSink::StartRecord(MergeResult&) {
    wroteText_ = false;
}

void MergeRecordSink::FinishRecord(MergeResult& result) {
    // Extras already attached are reused, and the cast below relies on hostData holding a
    // RecordExtras.
    if (!result.record.hostData)
        result.record.hostData = std::make_shared<RecordExtras>();
    auto* extras = static_cast<RecordExtras*>(result.record.hostData.get());
    extras->output = formatter_->Finish();
    extras->wroteText = wroteText_;
}

} // namespace tessmark::cli
