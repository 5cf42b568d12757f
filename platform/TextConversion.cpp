#include "platform/TextConversion.h"

#include <tessmark/TessmarkText.h>

namespace platform {

// The module converts exactly as its public host kit does.
std::string Utf16ToUtf8(std::u16string_view text) {
    return tessmark::ToUtf8(text);
}

std::u16string Utf8ToUtf16(std::string_view text) {
    return tessmark::ToUtf16(text);
}

} // namespace platform
