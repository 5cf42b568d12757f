// What render writes for one resolution, in the format the options ask for;
// merge writes each record the same way.
#ifndef TESSMARK_TOOLS_TESSMARK_FORMATTEDOUTPUT_H
#define TESSMARK_TOOLS_TESSMARK_FORMATTEDOUTPUT_H

#include "Options.h"

#include <tessmark/TessmarkHost.h>

#include <string>
#include <vector>

namespace tessmark::cli {

/// `calls` in options.format (ansi in colour when options.color and the
/// output allow it, its legend on standard error); `input` names the
/// mark-up's file ("-": standard input), the title of an HTML page.
std::string FormatRendered(const Options& options, const std::vector<SinkCall>& calls,
                           const std::string& input);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_FORMATTEDOUTPUT_H
