// Conversions between the interface's UTF-16 text and the narrow UTF-8 text
// that stands for the platform's default code page (source-data records, log
// texts, file-system paths, libxml2's input and output).
#ifndef TESSMARK_PLATFORM_TEXTCONVERSION_H
#define TESSMARK_PLATFORM_TEXTCONVERSION_H

#include <string>
#include <string_view>

namespace platform {

/// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

/// UTF-8 to UTF-16. Each maximal ill-formed subsequence (a stray continuation
/// byte, a truncated sequence, an overlong form, a surrogate or a value past
/// U+10FFFF) becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

/// UTF-16 to the platform's default narrow code page: UTF-8 here, the ANSI
/// code page on Windows (where a character it lacks becomes its default one).
std::string ToNarrow(std::u16string_view text);

/// The platform's default narrow code page to UTF-16.
std::u16string FromNarrow(std::string_view text);

} // namespace platform

#endif // TESSMARK_PLATFORM_TEXTCONVERSION_H
