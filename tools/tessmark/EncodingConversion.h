// Converting bytes in a named encoding other than UTF-8 to UTF-16: through
// iconv on Linux, the system's code pages on Windows.
#ifndef TESSMARK_TOOLS_TESSMARK_ENCODINGCONVERSION_H
#define TESSMARK_TOOLS_TESSMARK_ENCODINGCONVERSION_H

#include <string>
#include <string_view>

namespace tessmark::cli {

/// Decodes `bytes`, written in `encoding` (as an XML declaration or a
/// byte-order mark names it), into `text`. False, with `error` set, when the
/// encoding is unknown here or the bytes are not valid in it.
bool ConvertToUtf16(std::string_view bytes, const std::string& encoding, std::u16string& text,
                    std::string& error);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_ENCODINGCONVERSION_H
