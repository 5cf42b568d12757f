// What the command does first on Windows.
#ifndef TESSMARK_TOOLS_TESSMARK_WIN32_STARTUP_H
#define TESSMARK_TOOLS_TESSMARK_WIN32_STARTUP_H

#include <string>
#include <vector>

namespace tessmark::cli {

/// The arguments after the program's name, in UTF-8, from the wide command
/// line (main's argv is in the ANSI code page).
std::vector<std::string> CommandLineArguments();

/// Standard input, output and error carry bytes as they are, as on Linux: no
/// CR LF translation, and no end of input at Ctrl-Z.
void UseBinaryStandardStreams();

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_WIN32_STARTUP_H
