/*
 * Writes text to a stream with control characters turned into visible escapes and well-formed
 * UTF-8 left as it is. WriteEscaped consumes its view from the front, at least one byte a turn,
 * and asks SequenceLength about a byte from 0x80 up. An answer of 0 costs one byte, shown in hex,
 * so decoding resumes at the very next byte.
 */
#include "diagnostics/EscapedText.h"

#include <cstddef>
#include <cstdint>

namespace diagnostics {
namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when
// there is none; `codePoint` receives its value.
std::size_t SequenceLength(std::string_view text, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 are left out: they could only begin overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!IsContinuation(c))
            return 0;
        codePoint = codePoint << 6 | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF end here; E0 80 80 decodes to 0, below
    // 0x800.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

void WriteEscaped(std::FILE* file, std::string_view text) noexcept {
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text[0]);
        if (c < 0x20 || c == 0x7F) {
            std::fprintf(file, "\\x%02x", c);
            text.remove_prefix(1);
            continue;
        }
        if (c < 0x80) {
            std::fputc(c, file);
            text.remove_prefix(1);
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = SequenceLength(text, codePoint);
        if (length == 0) {
            std::fprintf(file, "\\x%02x", c);
            text.remove_prefix(1);
        } else if (codePoint <= 0x9F) {
            std::fprintf(file, "\\u%04x", static_cast<unsigned>(codePoint));
            text.remove_prefix(length);
        } else {
            std::fwrite(text.data(), 1, length, file);
            text.remove_prefix(length);
        }
    }
}

} // namespace diagnostics
