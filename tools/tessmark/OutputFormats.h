// The ways render prints a resolution: plain text, text with a colour per
// style, JSON and an HTML page.
#ifndef TESSMARK_TOOLS_TESSMARK_OUTPUTFORMATS_H
#define TESSMARK_TOOLS_TESSMARK_OUTPUTFORMATS_H

#include <tessmark/TessmarkHost.h>

#include <string>
#include <vector>

namespace tessmark::cli {

/// The runs as UTF-8, each paragraph break as "\n"; a final "\n" is added
/// to output that is not empty and does not end with one.
std::string FormatAsText(const std::vector<SinkCall>& calls);

/// As FormatAsText, each distinct style in its own terminal colour or
/// attribute (SGR escapes). `legend` gets one line per style, in its look.
std::string FormatAsAnsi(const std::vector<SinkCall>& calls, std::string& legend);

/// A JSON array, one object per call and per line; "[]" when there were none.
std::string FormatAsJson(const std::vector<SinkCall>& calls);

/// One self-contained HTML page: a block per paragraph, a span per run with
/// one CSS class per style and the style's name on hover. `captions` marks
/// the page as a caption-mode render; `title` names it.
std::string FormatAsHtml(const std::vector<SinkCall>& calls, bool captions,
                         const std::string& title);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_OUTPUTFORMATS_H
