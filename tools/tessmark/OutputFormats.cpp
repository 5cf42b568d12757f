#include "OutputFormats.h"

#include <cstdio>

namespace tessmark::cli {
namespace {

std::string JsonValue(const std::optional<std::u16string>& text) {
    return text ? JsonString(ToUtf8(*text)) : std::string("null");
}

std::string JsonObject(const SinkCall& call) {
    switch (call.kind) {
    case SinkCall::Kind::Begin:
        return R"({"call":"begin"})";
    case SinkCall::Kind::Text:
        return R"({"call":"text","text":)" + JsonValue(call.text) + R"(,"style":)" +
               JsonValue(call.style) + "}";
    case SinkCall::Kind::Paragraph:
        return R"({"call":"paragraph","style":)" + JsonValue(call.style) + "}";
    }
    return "{}";
}

} // namespace

std::string FormatAsText(const std::vector<SinkCall>& calls) {
    std::string out;
    for (const SinkCall& call : calls) {
        if (call.kind == SinkCall::Kind::Text && call.text)
            out += ToUtf8(*call.text);
        else if (call.kind == SinkCall::Kind::Paragraph)
            out += '\n';
    }
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

std::string FormatAsJson(const std::vector<SinkCall>& calls) {
    if (calls.empty())
        return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < calls.size(); ++i) {
        out += JsonObject(calls[i]);
        out += i + 1 < calls.size() ? ",\n" : "\n";
    }
    out += "]\n";
    return out;
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

} // namespace tessmark::cli
