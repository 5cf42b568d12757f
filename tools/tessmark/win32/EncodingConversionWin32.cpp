// Converting named encodings on Windows: UTF-16 and UTF-32 by hand, every
// other encoding through the system's code page of that name
// (MultiByteToWideChar). The names known are the common IANA names below and
// the numbered forms "windows-N", "cpN" and "ibmN".
#include "../EncodingConversion.h"
#include "../TerminalText.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tessmark::cli {
namespace {

// Maps ASCII letters only, so the result does not depend on the locale and other bytes stay as
// they are.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    });
    return text;
}

struct NamedCodePage {
    const char* name; // upper case
    UINT codePage;
};

// Compared with an upper-cased name, so an entry in lower case would never match.
constexpr NamedCodePage kCodePages[] = {
    {"US-ASCII", 20127},    {"ASCII", 20127},       {"ISO-8859-1", 28591}, {"LATIN1", 28591},
    {"ISO-8859-2", 28592},  {"ISO-8859-3", 28593},  {"ISO-8859-4", 28594}, {"ISO-8859-5", 28595},
    {"ISO-8859-6", 28596},  {"ISO-8859-7", 28597},  {"ISO-8859-8", 28598}, {"ISO-8859-9", 28599},
    {"ISO-8859-13", 28603}, {"ISO-8859-15", 28605}, {"KOI8-R", 20866},     {"KOI8-U", 21866},
    {"SHIFT_JIS", 932},     {"SJIS", 932},          {"WINDOWS-31J", 932},  {"EUC-JP", 20932},
    {"ISO-2022-JP", 50220}, {"GB2312", 936},        {"GBK", 936},          {"GB18030", 54936},
    {"BIG5", 950},          {"EUC-KR", 949},        {"MACINTOSH", 10000},  {"UTF-7", 65000},
};

// "WINDOWS-1252", "CP1252", "IBM850": the number after the prefix, or 0.
UINT NumberedCodePage(const std::string& upper) {
    for (const char* prefix : {"WINDOWS-", "CP", "IBM"}) {
        const std::string_view start(prefix);
        // One to five digits must follow the prefix: "CP" alone and "CP123456" are passed over.
        // The limit also keeps the number at 99999 or less, far from overflow.
        if (upper.rfind(start, 0) != 0 || upper.size() == start.size() ||
            upper.size() > start.size() + 5)
            continue;
        UINT number = 0;
        for (std::size_t i = start.size(); i < upper.size(); ++i) {
            // "WINDOWS-31J" would end here at the J, which is why it has an entry in the table.
            if (upper[i] < '0' || upper[i] > '9')
                return 0;
            number = number * 10 + static_cast<UINT>(upper[i] - '0');
        }
        return number;
    }
    return 0;
}

// The table goes first, then the numbered forms. 0 means the name is unknown; the caller must
// catch it, because Windows takes code page 0 as the system's ANSI code page.
UINT CodePageOf(const std::string& encoding) {
    const std::string upper = Upper(encoding);
    for (const NamedCodePage& entry : kCodePages) {
        if (upper == entry.name)
            return entry.codePage;
    }
    return NumberedCodePage(upper);
}

// Code pages whose conversion takes no MB_ERR_INVALID_CHARS (stateful ones
// and UTF-7): their invalid bytes are not told apart.
bool TakesNoFlags(UINT codePage) {
    return codePage == 42 || (codePage >= 50220 && codePage <= 50229) ||
           (codePage >= 57002 && codePage <= 57011) || codePage == 65000;
}

// With `room` 0 nothing is written and the UTF-16 units needed are returned; 0 as the result means
// failure. `bytes` must not be empty, which the call rejects, nor longer than INT_MAX, which the
// cast could not hold.
int Decode(UINT codePage, DWORD flags, std::string_view bytes, wchar_t* out, int room) {
    return MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), out,
                               room);
}

// Where the first byte sits that starts no valid character of `codePage`:
// each character is at most four bytes long.
std::size_t FirstInvalidByte(UINT codePage, std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t length = 1;
        // Tries one byte, then two, up to four, until the piece converts. In Shift_JIS, 41 83 41
        // passes 41 at once, then fails on 83 alone and takes 83 41 as one character.
        while (length <= 4 && at + length <= bytes.size() &&
               Decode(codePage, MB_ERR_INVALID_CHARS, bytes.substr(at, length), nullptr, 0) == 0)
            ++length;
        // No length worked, either within four bytes or before the text ended, so `at` still marks
        // where the bad character starts.
        if (length > 4 || at + length > bytes.size())
            return at;
        at += length;
    }
    return at;
}

bool ConvertCodePage(std::string_view bytes, const std::string& encoding, UINT codePage,
                     std::u16string& text, std::string& error) {
    text.clear();
    // An empty text is valid, but MultiByteToWideChar fails on a length of 0, which would be
    // reported as an error.
    if (bytes.empty())
        return true;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "is too large to convert from " + encoding;
        return false;
    }
    const DWORD flags = TakesNoFlags(codePage) ? 0 : MB_ERR_INVALID_CHARS;
    // The first call measures and checks the whole text, so `text` is still empty when an error is
    // returned.
    const int units = Decode(codePage, flags, bytes, nullptr, 0);
    if (units <= 0) {
        const std::size_t offset = FirstInvalidByte(codePage, bytes);
        error = offset >= bytes.size()
                    ? "ends inside a character of " + encoding
                    : "byte offset " + std::to_string(offset) + " is not valid " + encoding;
        return false;
    }
    text.resize(static_cast<std::size_t>(units));
    // The cast holds because wchar_t is 16 bits wide on Windows, like char16_t. Flags must match
    // those of the measuring call, or the count might differ.
    Decode(codePage, flags, bytes, reinterpret_cast<wchar_t*>(text.data()), units);
    return true;
}

// UTF-16 and UTF-32 in either byte order; an unpaired surrogate, or a code
// point past U+10FFFF, is invalid.
bool ConvertUnicode(std::string_view bytes, const std::string& encoding, int width, bool bigEndian,
                    std::u16string& text, std::string& error) {
    // Reads `width` bytes as one number; the caller makes sure they are there. The bytes 3C 00
    // give 0x003C in little-endian order and 0x3C00 in big-endian.
    const auto unit = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 0; i < width; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
            value |= static_cast<std::uint32_t>(byte) << (8 * (bigEndian ? width - 1 - i : i));
        }
        return value;
    };
    const auto invalid = [&](std::size_t at) {
        error = "byte offset " + std::to_string(at) + " is not valid " + encoding;
        return false;
    };
    const std::size_t step = static_cast<std::size_t>(width);
    text.clear();
    text.reserve(bytes.size() / step);
    std::size_t at = 0;
    // Takes whole units only. Leftover bytes, such as the last of five in UTF-16, leave `at` short
    // of the end for the check after the loop.
    for (; at + step <= bytes.size(); at += step) {
        const std::uint32_t value = unit(at);
        if (width == 4) {
            if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                return invalid(at);
            if (value >= 0x10000) {
                // Splits the 20 bits above 0x10000 into two halves: U+1F600 leaves 0xF600, whose
                // upper ten bits give D83D and lower ten DE00.
                text.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
            } else {
                text.push_back(static_cast<char16_t>(value));
            }
            continue;
        }
        // A low surrogate is consumed together with its high one below, so one met here has no
        // partner.
        if (value >= 0xDC00 && value <= 0xDFFF)
            return invalid(at);
        if (value >= 0xD800 && value <= 0xDBFF) {
            // Leaves `at` on the high surrogate, so the check after the loop reports the text as
            // cut short.
            if (at + 2 * step > bytes.size())
                break; // cut short
            const std::uint32_t low = unit(at + step);
            if (low < 0xDC00 || low > 0xDFFF)
                return invalid(at);
            text.push_back(static_cast<char16_t>(value));
            text.push_back(static_cast<char16_t>(low));
            // Skips the low surrogate; the loop's own step skips the high one.
            at += step;
            continue;
        }
        text.push_back(static_cast<char16_t>(value));
    }
    if (at < bytes.size()) {
        error = "ends inside a character of " + encoding;
        return false;
    }
    return true;
}

} // namespace

bool ConvertToUtf16(std::string_view bytes, const std::string& encoding, std::u16string& text,
                    std::string& error) {
    // Used for matching only; messages show the encoding as the caller spelled it.
    const std::string upper = Upper(encoding);
    // Without a byte order, UTF-16 and UTF-32 are big-endian.
    if (upper == "UTF-16LE" || upper == "UTF-16BE" || upper == "UTF-16")
        return ConvertUnicode(bytes, encoding, 2, upper != "UTF-16LE", text, error);
    if (upper == "UTF-32LE" || upper == "UTF-32BE" || upper == "UTF-32")
        return ConvertUnicode(bytes, encoding, 4, upper != "UTF-32LE", text, error);
    const UINT codePage = CodePageOf(encoding);
    // A name can be known or well numbered while its code page is not installed, so the system is
    // asked as well.
    if (codePage == 0 || !IsValidCodePage(codePage)) {
        error =
            "declares the encoding " + QuoteName(encoding) + ", which this system cannot convert";
        return false;
    }
    return ConvertCodePage(bytes, encoding, codePage, text, error);
}

} // namespace tessmark::cli
