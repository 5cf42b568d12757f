#include "TextDecoding.h"

#include "EncodingConversion.h"
#include "TerminalText.h"
#include <tessmark/TessmarkHost.h>

#include <algorithm>

namespace tessmark::cli {
namespace {

bool StartsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    });
    return text;
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The value of the declaration's encoding pseudo-attribute, or "".
std::string DeclaredEncoding(std::string_view bytes) {
    if (!StartsWith(bytes, "<?xml") || bytes.size() < 6 || !IsXmlSpace(bytes[5]))
        return {};
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    at += 8;
    while (at < declaration.size() && IsXmlSpace(declaration[at]))
        ++at;
    if (at >= declaration.size() || declaration[at] != '=')
        return {};
    ++at;
    while (at < declaration.size() && IsXmlSpace(declaration[at]))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const std::size_t end = declaration.find(declaration[at], at + 1);
    if (end == std::string_view::npos)
        return {};
    return std::string(declaration.substr(at + 1, end - at - 1));
}

bool IsUtf8Name(const std::string& upper) {
    return upper == "UTF-8" || upper == "UTF8";
}

} // namespace

std::string DetectEncoding(std::string_view bytes, std::size_t& bomLength) {
    struct Mark {
        std::string_view bytes;
        const char* encoding;
    };
    static constexpr Mark marks[] = {
        {"\xEF\xBB\xBF", "UTF-8"},
        {std::string_view("\xFF\xFE\0\0", 4), "UTF-32LE"},
        {std::string_view("\0\0\xFE\xFF", 4), "UTF-32BE"},
        {"\xFF\xFE", "UTF-16LE"},
        {"\xFE\xFF", "UTF-16BE"},
    };
    for (const Mark& mark : marks) {
        if (StartsWith(bytes, mark.bytes)) {
            bomLength = mark.bytes.size();
            return mark.encoding;
        }
    }
    bomLength = 0;
    // Without a mark, XML begins with an ASCII character ('<' mostly), whose
    // zero bytes tell the width and the order.
    if (bytes.size() >= 4 && bytes[0] != '\0' &&
        bytes.substr(1, 3) == std::string_view("\0\0\0", 3))
        return "UTF-32LE";
    if (bytes.size() >= 4 && bytes.substr(0, 3) == std::string_view("\0\0\0", 3) &&
        bytes[3] != '\0')
        return "UTF-32BE";
    if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0')
        return "UTF-16LE";
    if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] != '\0')
        return "UTF-16BE";
    const std::string declared = DeclaredEncoding(bytes);
    return declared.empty() ? std::string("UTF-8") : declared;
}

bool DecodeXmlText(std::string_view bytes, std::u16string& text, std::vector<std::string>& notes,
                   std::string& error) {
    std::size_t bomLength = 0;
    std::string encoding = DetectEncoding(bytes, bomLength);
    bytes.remove_prefix(bomLength);
    // Without a mark and with a first character one byte wide, the encoding
    // named is the declaration's; names match in any case.
    const bool oneByteStart =
        bomLength == 0 && bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] != '\0';
    if (oneByteStart && Upper(encoding).rfind("UTF-16", 0) == 0) {
        // Declared UTF-16, yet its first character is one byte wide.
        notes.push_back("declares the encoding " + QuoteName(encoding) +
                        " but is written in a one-byte encoding; read as UTF-8");
        encoding = "UTF-8";
    }
    if (!IsUtf8Name(Upper(encoding)))
        return ConvertToUtf16(bytes, encoding, text, error);

    text = ToUtf16(bytes);
    // Invalid sequences became U+FFFD: the first place where the text no
    // longer reads back as written is the first of them.
    const std::string back = ToUtf8(text);
    if (back != bytes) {
        const auto diff = std::mismatch(back.begin(), back.end(), bytes.begin(), bytes.end());
        notes.push_back(
            "invalid UTF-8 at byte offset " +
            std::to_string(bomLength + static_cast<std::size_t>(diff.second - bytes.begin())) +
            " (and wherever else it occurs) was replaced by U+FFFD");
    }
    return true;
}

} // namespace tessmark::cli
