#include "OutputFormats.h"

#include "OutputBlocks.h"

#include <nlohmann/json.hpp>

namespace tessmark::cli {
namespace {

using Json = nlohmann::ordered_json; // keys in the order written

Json JsonValue(const std::optional<std::u16string>& text) {
    return text ? Json(ToUtf8(*text)) : Json(nullptr);
}

Json JsonObject(const SinkCall& call) {
    switch (call.kind) {
    case SinkCall::Kind::Begin:
        return Json{{"call", "begin"}};
    case SinkCall::Kind::Text:
        return Json{
            {"call", "text"}, {"text", JsonValue(call.text)}, {"style", JsonValue(call.style)}};
    case SinkCall::Kind::Paragraph:
        return Json{{"call", "paragraph"}, {"style", JsonValue(call.style)}};
    }
    return Json::object();
}

} // namespace

std::string FormatAsText(const std::vector<SinkCall>& calls) {
    std::string out;
    const std::vector<OutputBlock> blocks = SplitIntoBlocks(calls);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            out += '\n';
        for (const SinkCall* run : blocks[i].runs)
            out += ToUtf8(*run->text);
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
        out += JsonObject(calls[i]).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += i + 1 < calls.size() ? ",\n" : "\n";
    }
    out += "]\n";
    return out;
}

} // namespace tessmark::cli
