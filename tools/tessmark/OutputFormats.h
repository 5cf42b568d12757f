// The two ways render prints a resolution: plain text and JSON.
#ifndef TESSMARK_TOOLS_TESSMARK_OUTPUTFORMATS_H
#define TESSMARK_TOOLS_TESSMARK_OUTPUTFORMATS_H

#include <tessmark/TessmarkHost.h>

#include <string>
#include <string_view>
#include <vector>

namespace tessmark::cli {

/// The runs as UTF-8, each paragraph break as "\n"; a final "\n" is added
/// to output that is not empty and does not end with one.
std::string FormatAsText(const std::vector<SinkCall>& calls);
/// A JSON array, one object per call and per line; "[]" when there were none.
std::string FormatAsJson(const std::vector<SinkCall>& calls);
/// `utf8` as a quoted JSON string: quote, backslash and every control
/// character escaped, everything else as UTF-8.
std::string JsonString(std::string_view utf8);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_OUTPUTFORMATS_H
