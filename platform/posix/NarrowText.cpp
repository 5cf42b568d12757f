// The narrow code page is UTF-8 here.
#include "platform/TextConversion.h"

namespace platform {

std::string ToNarrow(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

std::u16string FromNarrow(std::string_view text) {
    return Utf8ToUtf16(text);
}

} // namespace platform
