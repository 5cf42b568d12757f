/*
 * Walks UTF-8 text one character at a time and rewrites what a terminal would act on as C escapes.
 * ShowControls and QuoteName loop alike: Next decodes at an offset, NeedsEscape decides,
 * AppendEscape writes, and the offset moves on by the character's length. That length is at least
 * 1, so both loops end on malformed input too.
 */
#include "TerminalText.h"

#include <cstdint>
#include <unistd.h>

namespace tessmark::cli {
namespace {

// One character of UTF-8, or one byte that does not start a valid one.
struct Character {
    // While `valid` is false this holds the raw byte, and `length` stays 1, so decoding resumes at
    // the very next byte.
    std::uint32_t codePoint = 0;
    std::size_t length = 1;
    bool valid = false;
};

// `at` must be below text.size(): the lead byte is read unchecked.
Character Next(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    Character c;
    c.codePoint = lead;
    if (lead < 0x80) {
        c.valid = true;
        return c;
    }
    std::size_t length = 0;
    std::uint32_t value = 0;
    // The smallest code point that needs this length. It rejects overlong forms: C0 AF would
    // decode to 0x2F, below 0x80.
    std::uint32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07u, least = 0x10000;
    } else {
        return c;
    }
    // Must come before the loop, which would otherwise read past the end of a sequence cut short.
    if (at + length > text.size())
        return c;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return c;
        // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = value << 6 | (byte(i) & 0x3Fu);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return c;
    return {value, length, true};
}

bool IsBidiControl(std::uint32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Whether a character is escaped: in running text, tab and line feed lay
// the text out and stay; in a name they are escaped as well.
bool NeedsEscape(const Character& c, bool inName) {
    if (!c.valid)
        return true;
    const std::uint32_t p = c.codePoint;
    if (p == '\t' || p == '\n')
        return inName;
    return p < 0x20 || (p >= 0x7F && p <= 0x9F) || IsBidiControl(p);
}

void AppendHex(std::string& out, std::uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xFu];
}

void AppendEscape(std::string& out, const Character& c) {
    if (!c.valid) {
        out += "\\x";
        AppendHex(out, c.codePoint, 2);
        return;
    }
    switch (c.codePoint) {
    case '\a':
        out += "\\a";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\v':
        out += "\\v";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        break;
    }
    if (c.codePoint < 0x100) {
        out += "\\x";
        AppendHex(out, c.codePoint, 2);
    } else {
        // Four digits are enough: the only valid characters above U+00FF that get here are the
        // bidirectional controls, U+2069 at most.
        out += "\\u";
        AppendHex(out, c.codePoint, 4);
    }
}

} // namespace

std::string ShowControls(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Character c = Next(utf8, at);
        if (NeedsEscape(c, false))
            AppendEscape(out, c);
        else
            out.append(utf8.substr(at, c.length));
        at += c.length;
    }
    return out;
}

std::string QuoteName(std::string_view name) {
    enum class Part { None, Quoted, Escaped };
    std::string out;
    out.reserve(name.size() + 2);
    Part open = Part::None;
    // Closes the open segment before starting another and does nothing within the same one, so a
    // run of like characters shares one pair of quotes.
    const auto enter = [&](Part part) {
        if (open == part)
            return;
        if (open != Part::None)
            out += '\'';
        if (part == Part::Quoted)
            out += '\'';
        else if (part == Part::Escaped)
            out += "$'";
        open = part;
    };
    for (std::size_t at = 0; at < name.size();) {
        const Character c = Next(name, at);
        // A single-quoted shell string cannot hold a quote, so it is written between segments:
        // it's becomes 'it'\''s'.
        if (c.valid && c.codePoint == '\'') {
            enter(Part::None);
            out += "\\'";
        } else if (NeedsEscape(c, true)) {
            enter(Part::Escaped);
            AppendEscape(out, c);
        } else {
            // Leaving the escaped segment also ends a `\x1b`, so a following hex digit of the name
            // cannot be read as part of it.
            enter(Part::Quoted);
            out.append(name.substr(at, c.length));
        }
        at += c.length;
    }
    // Only an empty name gets here with nothing written; without the quotes a shell would see no
    // argument.
    if (out.empty())
        return "''";
    enter(Part::None);
    return out;
}

bool IsTerminal(int fd) {
    return ::isatty(fd) == 1;
}

} // namespace tessmark::cli
