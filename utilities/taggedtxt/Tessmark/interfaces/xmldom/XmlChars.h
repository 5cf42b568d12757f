// The characters XML 1.0 allows, and a code point written as UTF-8: what a
// reader of plain XML needs to decode a character reference. The adapter's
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
