// Round trips through tessmark::ToUtf16 and tessmark::ToUtf8, checked against
// a plain reference decoder: the input as UTF-8 bytes, and the same bytes as
// little-endian UTF-16 code units.
#include <tessmark/TessmarkText.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Expect(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

// Expects a scalar value up to U+10FFFF, which the bounds in ReferenceDecode guarantee; a larger
// one would overflow the high surrogate's range.
void AppendCodePoint(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
        return;
    }
    // U+1F600 leaves 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give
    // 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

// UTF-8 to UTF-16, each maximal ill-formed subsequence one U+FFFD: a lead
// byte and the continuation bytes that could still extend it are replaced
// together; the first byte that can't is decoded afresh.
std::u16string ReferenceDecode(std::string_view in, bool* wellFormed) {
    std::u16string out;
    *wellFormed = true;
    std::size_t i = 0;
    while (i < in.size()) {
        const auto lead = static_cast<unsigned char>(in[i]);
        int follow = 0;
        // Range the next continuation byte must fall in. Some leads narrow it for the first
        // continuation byte only, which rejects bad sequences before any code point is built.
        unsigned char low = 0x80, high = 0xBF;
        char32_t c = 0;
        if (lead < 0x80) {
            out += lead;
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            c = lead & 0x0F;
            // E0 80 to E0 9F would be overlong forms of code points below U+0800.
            if (lead == 0xE0)
                low = 0xA0;
            // ED A0 and above would encode the surrogates U+D800 to U+DFFF.
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            c = lead & 0x07;
            // F0 below 90 would be overlong, and F4 above 8F would pass U+10FFFF.
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            // Stray continuation bytes, C0 and C1 (overlong by nature) and F5 to FF land here, one
            // replacement for each byte.
            out += u'\uFFFD';
            *wellFormed = false;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int taken = 0;
        for (; taken < follow && j < in.size(); ++taken, ++j) {
            const auto b = static_cast<unsigned char>(in[j]);
            if (b < low || b > high)
                break;
            c = (c << 6) | (b & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        if (taken < follow) {
            out += u'\uFFFD';
            *wellFormed = false;
        } else {
            AppendCodePoint(out, c);
        }
        // The byte that broke the sequence is not consumed: E2 82 41 gives one U+FFFD and then
        // "A", while ED A0 80 gives three, as A0 and 80 are then decoded as strays.
        i = j;
    }
    return out;
}

// The same units with every unpaired surrogate replaced by U+FFFD.
std::u16string WithoutLoneSurrogates(std::u16string_view in) {
    std::u16string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char16_t u = in[i];
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool low = u >= 0xDC00 && u <= 0xDFFF;
        // In D800 D800 DC00 the first unit is replaced and the other two stay as a pair.
        if (high && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            out += u;
            out += in[++i];
        } else {
            out += high || low ? u'\uFFFD' : u;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Bytes as UTF-8.
    bool wellFormed = false;
    const std::u16string wide = tessmark::ToUtf16(bytes);
    Expect(wide == ReferenceDecode(bytes, &wellFormed),
           "ToUtf16 replaces each maximal ill-formed subsequence with one U+FFFD");
    const std::string narrow = tessmark::ToUtf8(wide);
    // Ill-formed input can't come back unchanged, since its bad bytes return as EF BF BD.
    if (wellFormed)
        Expect(narrow == bytes, "well-formed UTF-8 survives the round trip unchanged");
    bool narrowWellFormed = false;
    // The decode must stay left of the &&, because it sets the flag read on the right.
    Expect(ReferenceDecode(narrow, &narrowWellFormed) == wide && narrowWellFormed,
           "ToUtf8 writes well-formed UTF-8 that decodes to its input");

    // Bytes as UTF-16 code units.
    std::u16string units(size / 2, u'\0');
    // An odd last byte is left out; 3D D8 00 DE becomes the pair D83D DE00.
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::string encoded = tessmark::ToUtf8(units);
    bool encodedWellFormed = false;
    Expect(ReferenceDecode(encoded, &encodedWellFormed) == WithoutLoneSurrogates(units) &&
               encodedWellFormed,
           "ToUtf8 keeps pairs and turns each unpaired surrogate into U+FFFD");

    return 0;
}
