// Messages on standard error and complete writes to standard output.
#ifndef TESSMARK_TOOLS_TESSMARK_CONSOLE_H
#define TESSMARK_TOOLS_TESSMARK_CONSOLE_H

#include <tessmark/TessmarkTypes.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace tessmark::cli {

/// Writes "tessmark: MESSAGE" and a line end to standard error. On a
/// terminal, control characters in MESSAGE show as escapes (ShowControls).
void PrintError(std::string_view message);
/// Writes MESSAGE and a line end to standard error, escaped as PrintError does.
void PrintLine(std::string_view message);
/// As PrintError, for a message whose escape sequences are meant for the
/// terminal (the colour legend): its own text must be escaped already.
void PrintErrorVerbatim(std::string_view message);
/// Writes all of `bytes` to `fd`, retrying short writes; false with errno set.
bool WriteAll(int fd, std::string_view bytes);
/// Writes all of `bytes` to standard output; false with `error` set on failure.
bool WriteStdout(std::string_view bytes, std::string& error);
/// A result code as "0x80004005".
std::string HexCode(HRESULT hr);
/// A result code with its name and meaning where the interface names it:
/// "E_FAIL (0x80004005): unspecified failure"; else as HexCode.
std::string DescribeCode(HRESULT hr);
/// A count with its thousands marked: "16,777,216".
std::string GroupedDigits(std::size_t count);
/// True when the command would read its input from a terminal: no FILE was
/// named and standard input is one.
bool WouldReadTerminal(bool fileNamed);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_CONSOLE_H
