#include "TextConversion.h"

#include "utilities/taggedtxt/Tessmark/interfaces/TessmarkText.h"

namespace platform {

// The module converts exactly as its public host kit does.
std::string Utf16ToUtf8(std::u16string_view text) {
    return tessmark::ToUtf8(text);
}

std::u16string Utf8ToUtf16(std::string_view text) {
    return tessmark::ToUtf16(text);
}

std::size_t BoundedLength(const char16_t* text, std::size_t limit) noexcept {
    std::size_t n = 0;
    while (n < limit && text[n] != u'\0')
        ++n;
    return n;
}

} // namespace platform
