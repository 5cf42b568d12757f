// Source-data records on Windows: the module reads a record's text in the
// ANSI code page there, so the command writes it so.
#ifndef TESSMARK_TOOLS_TESSMARK_WIN32_ANSIRECORD_H
#define TESSMARK_TOOLS_TESSMARK_WIN32_ANSIRECORD_H

#include <string>

namespace tessmark::cli {

/// `utf8` in the ANSI code page. `replaced` is set when a character the code
/// page lacks became its default character ('?').
std::string ToAnsiCodePage(const std::string& utf8, bool& replaced);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_WIN32_ANSIRECORD_H
