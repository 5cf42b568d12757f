// UTF-8 <-> UTF-16 conversion for the interface's strings, header-only.
//
// Valid C++17 and self-contained: a host uses it through TessmarkHost.h, and
// the module converts its own texts with the same functions.
#ifndef TESSMARK_INTERFACES_TESSMARKTEXT_H
#define TESSMARK_INTERFACES_TESSMARKTEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessmark {

/// The replacement character that stands in for every ill-formed sequence.
inline constexpr char16_t kReplacementCharacter = 0xFFFD;

/// Decodes UTF-8; each maximal ill-formed subsequence (stray or missing
/// continuation bytes, overlong forms, surrogates, values past U+10FFFF)
/// becomes one U+FFFD. NUL bytes are kept as U+0000.
inline std::u16string ToUtf16(std::string_view utf8) {
    // At most one unit per byte: write into room for that, then cut to size.
    std::u16string out(utf8.size(), u'\0');
    char16_t* put = &out[0];
    const auto* at = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = at + utf8.size();
    while (at < end) {
        const unsigned char lead = *at;
        if (lead < 0x80) {
            *put++ = static_cast<char16_t>(lead);
            ++at;
            continue;
        }
        // The first continuation byte's range excludes overlong forms,
        // surrogates and values past U+10FFFF; later ones are 80..BF.
        int continuationCount = 0;
        std::uint32_t codePoint = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuationCount = 1;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuationCount = 2;
            codePoint = lead & 0x0Fu;
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuationCount = 3;
            codePoint = lead & 0x07u;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            *put++ = kReplacementCharacter;
            ++at;
            continue;
        }
        ++at;
        bool complete = true;
        for (int k = 0; k < continuationCount; ++k) {
            if (at >= end || *at < low || *at > high) {
                complete = false; // the offending byte starts the next sequence
                break;
            }
            codePoint = (codePoint << 6) | (*at & 0x3Fu);
            low = 0x80;
            high = 0xBF;
            ++at;
        }
        if (!complete) {
            *put++ = kReplacementCharacter;
        } else if (codePoint < 0x10000) {
            *put++ = static_cast<char16_t>(codePoint);
        } else {
            codePoint -= 0x10000;
            *put++ = static_cast<char16_t>(0xD800 + (codePoint >> 10));
            *put++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FFu));
        }
    }
    out.resize(static_cast<std::size_t>(put - out.data()));
    return out;
}

/// Appends UTF-16 to `out` as UTF-8; an unpaired surrogate becomes U+FFFD.
inline void AppendUtf8(std::string& out, std::u16string_view utf16) {
    // ASCII, most of any text, goes across a unit a byte; the rest takes at
    // most three bytes per unit (a pair takes four for two units): write into
    // room for that, then cut to size.
    const std::size_t n = utf16.size();
    std::size_t ascii = 0;
    while (ascii < n && utf16[ascii] < 0x80)
        ++ascii;
    const std::size_t before = out.size();
    out.resize(before + ascii + (n - ascii) * 3);
    char* put = &out[before];
    for (std::size_t i = 0; i < ascii; ++i)
        *put++ = static_cast<char>(utf16[i]);
    const auto write = [&put](std::uint32_t c) {
        if (c < 0x800) {
            *put++ = static_cast<char>(0xC0 | (c >> 6));
            *put++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *put++ = static_cast<char>(0xE0 | (c >> 12));
            *put++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *put++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *put++ = static_cast<char>(0xF0 | (c >> 18));
            *put++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *put++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *put++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = ascii; i < n; ++i) {
        const std::uint32_t unit = utf16[i];
        if (unit < 0x80) {
            *put++ = static_cast<char>(unit);
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n && utf16[i + 1] >= 0xDC00 &&
                   utf16[i + 1] <= 0xDFFF) {
            write(0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00u));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            write(kReplacementCharacter);
        } else {
            write(unit);
        }
    }
    out.resize(static_cast<std::size_t>(put - out.data()));
}

/// Encodes UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
inline std::string ToUtf8(std::u16string_view utf16) {
    std::string out;
    AppendUtf8(out, utf16);
    return out;
}

/// Encodes a terminated UTF-16 string as UTF-8; null gives "".
inline std::string ToUtf8(const char16_t* utf16) {
    return utf16 ? ToUtf8(std::u16string_view(utf16)) : std::string();
}

} // namespace tessmark

#endif // TESSMARK_INTERFACES_TESSMARKTEXT_H
