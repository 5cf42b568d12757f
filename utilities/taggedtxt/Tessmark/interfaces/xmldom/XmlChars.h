// The characters XML 1.0 allows, a character reference's digits, and a code
// point written as UTF-8: what a reader of plain XML needs to decode a
// character reference. The adapter's
// plain builder and the command's record cutter decode them alike.
#ifndef TESSMARK_XMLDOM_XMLCHARS_H
#define TESSMARK_XMLDOM_XMLCHARS_H

#include <cstdint>
#include <string>

namespace xmldom {

/// Whether `code` is a Char of XML 1.0: what a character reference may name.
inline bool IsXmlChar(std::uint32_t code) noexcept {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

/// Reads the digits of a character reference, from `from` (just past its
/// "&#") to its ';': decimal, or hexadecimal after 'x', naming a Char. Gives
/// the character in `code` and where the reference ends, past the ';'; null
/// where it is not such a reference, or has more than 7 digits (leading
/// zeros, which a full parser reads).
inline const char* ReadCharacterReference(const char* from, const char* end,
                                          std::uint32_t& code) noexcept {
    const bool hex = from < end && *from == 'x';
    const char* p = hex ? from + 1 : from;
    const std::uint32_t base = hex ? 16 : 10;
    std::uint32_t value = 0;
    int digits = 0;
    for (; p < end && *p != ';'; ++p, ++digits) {
        const char c = *p;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digits >= 7)
            return nullptr;
        value = value * base + static_cast<std::uint32_t>(digit);
    }
    if (p == end || digits == 0 || !IsXmlChar(value))
        return nullptr;
    code = value;
    return p + 1;
}

/// Appends `code` (at most U+10FFFF) to `out` in UTF-8.
inline void AppendCodePoint(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace xmldom

#endif // TESSMARK_XMLDOM_XMLCHARS_H
