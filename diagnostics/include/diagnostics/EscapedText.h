// Names from outside (a ProgID from the registry file, the computer's name)
// as the log writes them: printable, with control characters spelled out,
// so that viewing the log in a terminal runs no escape sequence.
#ifndef TESSMARK_DIAGNOSTICS_ESCAPEDTEXT_H
#define TESSMARK_DIAGNOSTICS_ESCAPEDTEXT_H

#include <cstdio>
#include <string_view>

namespace diagnostics {

/// Writes `text` to `file`, UTF-8 as it is except: an ASCII control character
/// or DEL becomes "\xHH", a C1 control character (U+0080 to U+009F) "\u00HH",
/// and a byte that starts no well-formed UTF-8 sequence "\xHH". A backslash
/// stays as it is. Allocates nothing.
void WriteEscaped(std::FILE* file, std::string_view text) noexcept;

} // namespace diagnostics

#endif // TESSMARK_DIAGNOSTICS_ESCAPEDTEXT_H
