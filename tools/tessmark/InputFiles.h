// Reading the command's input files: whole, as bytes, then as text.
#ifndef TESSMARK_TOOLS_TESSMARK_INPUTFILES_H
#define TESSMARK_TOOLS_TESSMARK_INPUTFILES_H

#include <tessmark/TessmarkHost.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tessmark::cli {

/// The most bytes one input file may hold: the module counts a blob's size,
/// and parses mark-up, with a signed 32-bit count.
inline constexpr std::size_t kMaxInputSize = kMaxBlobSize;

/// How a path shows in messages ("standard input" for "-").
std::string DisplayName(const std::string& path);
/// How a path heads its part of the output when there are several inputs,
/// as head(1) names files: the path, "standard input" for "-".
std::string HeadingName(const std::string& path);
/// How a path shows at the start of a "FILE:LINE:COLUMN: cause" line.
std::string LocationName(const std::string& path);

enum class Content { Binary, Text };

/// Reads the whole file at `path` ("-": standard input) as bytes. A file
/// larger than `limit` bytes is refused: by its size before reading when it
/// has one, by the count read so far for pipes and devices. Text is refused
/// as soon as it holds eight zero bytes in a row, a NUL character in any
/// encoding, so that a device such as /dev/zero fails at once.
bool ReadBytes(const std::string& path, std::size_t limit, Content content, std::string& bytes,
               std::string& error);

/// Reads an XML text file as UTF-16, decoded as its byte-order mark or its
/// encoding declaration says (UTF-8 without either); a NUL character is an
/// error. What was repaired on the way is added to `warnings`.
bool ReadUtf16Text(const std::string& path, std::u16string& text,
                   std::vector<std::string>& warnings, std::string& error);
/// As ReadUtf16Text, but hands back the text as UTF-8.
bool ReadUtf8Text(const std::string& path, std::string& text, std::vector<std::string>& warnings,
                  std::string& error);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_INPUTFILES_H
