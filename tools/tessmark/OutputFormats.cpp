#include "OutputFormats.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace tessmark::cli {
namespace {

using Json = nlohmann::ordered_json; // keys in the order written

Json JsonValue(const char16_t* text) {
    return text ? Json(ToUtf8(text)) : Json(nullptr);
}

void Append(std::string& out, const Json& object) {
    out += object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends a terminated text as UTF-8 in one pass over it: its ASCII through
// a small buffer, from its first other unit on the general way. The runs
// of a record are short, and finding their length first costs as much as
// the conversion.
void AppendTerminatedUtf8(std::string& out, const char16_t* text) {
    char ascii[64];
    for (;;) {
        std::size_t count = 0;
        while (count < sizeof ascii && text[count] != 0 && text[count] < 0x80) {
            ascii[count] = static_cast<char>(text[count]);
            ++count;
        }
        out.append(ascii, count);
        text += count;
        if (*text == 0)
            return;
        if (count < sizeof ascii) {
            AppendUtf8(out, text);
            return;
        }
    }
}

// Hands over what was written and leaves as much room for the next: the
// records of a merge write much alike, and a text grown from nothing each
// time costs a reallocation per doubling. The room to spare takes the
// merge's frame around a record without another.
std::string TakeOutput(std::string& out) {
    std::string done = std::exchange(out, std::string());
    out.reserve(done.size() + 64);
    return done;
}

} // namespace

std::string CallFormatter::Format(const std::vector<SinkCall>& calls) {
    const auto pointer = [](const std::optional<std::u16string>& text) {
        return text ? text->c_str() : nullptr;
    };
    for (const SinkCall& call : calls) {
        switch (call.kind) {
        case SinkCall::Kind::Begin:
            Begin();
            break;
        case SinkCall::Kind::Text:
            Text(pointer(call.text), pointer(call.style));
            break;
        case SinkCall::Kind::Paragraph:
            Paragraph(pointer(call.style));
            break;
        }
    }
    return Finish();
}

void TextFormatter::Text(const char16_t* text, const char16_t*) {
    if (text == nullptr || *text == 0)
        return;
    AppendTerminatedUtf8(out_, text);
    written_ = true;
}

// A new line for each break once something has been written.
void TextFormatter::Paragraph(const char16_t*) {
    if (written_)
        out_ += '\n';
}

std::string TextFormatter::Finish() {
    if (!out_.empty() && out_.back() != '\n')
        out_ += '\n';
    written_ = false;
    return TakeOutput(out_);
}

std::string FormatAsText(const std::vector<SinkCall>& calls) {
    return TextFormatter().Format(calls);
}

void JsonFormatter::Separate() {
    out_ += out_.empty() ? "[\n" : ",\n";
}

void JsonFormatter::Begin() {
    Separate();
    Append(out_, Json{{"call", "begin"}});
}

void JsonFormatter::Text(const char16_t* text, const char16_t* style) {
    Separate();
    Append(out_, Json{{"call", "text"}, {"text", JsonValue(text)}, {"style", JsonValue(style)}});
}

void JsonFormatter::Paragraph(const char16_t* style) {
    Separate();
    Append(out_, Json{{"call", "paragraph"}, {"style", JsonValue(style)}});
}

std::string JsonFormatter::Finish() {
    out_ += out_.empty() ? "[]\n" : "\n]\n";
    return TakeOutput(out_);
}

std::string FormatAsJson(const std::vector<SinkCall>& calls) {
    return JsonFormatter().Format(calls);
}

} // namespace tessmark::cli
