// Decoding an XML file's bytes as XML says: byte-order mark, then encoding
// declaration, then UTF-8.
#ifndef TESSMARK_TOOLS_TESSMARK_TEXTDECODING_H
#define TESSMARK_TOOLS_TESSMARK_TEXTDECODING_H

#include <string>
#include <string_view>
#include <vector>

namespace tessmark::cli {

/// The encoding `bytes` are in: from a byte-order mark; else UTF-16 told by
/// its first characters (an ASCII character and a zero byte); else the
/// encoding declaration's, else "UTF-8". `bomLength` is set to the bytes of
/// the byte-order mark.
std::string DetectEncoding(std::string_view bytes, std::size_t& bomLength);

/// Decodes `bytes` into `text` without the byte-order mark. Invalid UTF-8
/// becomes U+FFFD, with a note; a declared encoding that is unknown, or bytes
/// that are not valid in it, are an error.
bool DecodeXmlText(std::string_view bytes, std::u16string& text, std::vector<std::string>& notes,
                   std::string& error);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_TEXTDECODING_H
