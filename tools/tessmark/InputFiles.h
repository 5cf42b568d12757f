// Reading the command's input files: whole, as bytes, then as text.
#ifndef TESSMARK_TOOLS_TESSMARK_INPUTFILES_H
#define TESSMARK_TOOLS_TESSMARK_INPUTFILES_H

#include <string>

namespace tessmark::cli {

/// How a path shows in messages ("standard input" for "-").
std::string DisplayName(const std::string& path);
/// Reads the whole file at `path` ("-": standard input) as bytes.
bool ReadBytes(const std::string& path, std::string& bytes, std::string& error);
/// Reads a UTF-8 text file as UTF-16: a leading byte-order mark is dropped,
/// invalid UTF-8 becomes U+FFFD, a NUL byte is an error.
bool ReadUtf16Text(const std::string& path, std::u16string& text, std::string& error);
/// As ReadUtf16Text, but hands back the cleaned text as UTF-8.
bool ReadUtf8Text(const std::string& path, std::string& text, std::string& error);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_INPUTFILES_H
