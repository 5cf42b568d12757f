// What render writes for one resolution, in the format the options ask for;
// merge writes each record the same way, with the same code.
#ifndef TESSMARK_TOOLS_TESSMARK_FORMATTEDOUTPUT_H
#define TESSMARK_TOOLS_TESSMARK_FORMATTEDOUTPUT_H

#include "Options.h"
#include "OutputWriter.h"
#include "StreamProvider.h"
#include "Warnings.h"

#include <tessmark/TessmarkHost.h>

#include <string>
#include <vector>

namespace tessmark::cli {

/// The writer options render uses: the format, colour as the options and the
/// output allow it, the HTML page's `title`, and its stylesheet read from
/// --css. False, with `error` set, when that file cannot be read.
bool MakeWriterOptions(const Options& options, const std::string& title, WriterOptions& writer,
                       Warnings& warnings, std::string& error);

/// What render writes for `calls` as its one input, through a new writer;
/// `legend` (when given) gets the ansi legend.
std::string FormatRendered(const WriterOptions& writer, const std::vector<SinkCall>& calls,
                           std::string* legend = nullptr);

/// Where control characters are shown as escapes: in text bound for a
/// terminal, and in style names bound for the colour legend on one.
struct ControlsShown {
    bool text = false;
    bool styles = false;
};
ControlsShown ControlsShownFor(const Options& options);

/// `calls` as they are shown (see ControlsShown).
std::vector<SinkCall> ShownCalls(const Options& options, const std::vector<SinkCall>& calls);

/// A failed resolution's code, named and explained.
std::string DescribeResolutionFailure(HRESULT hr);

/// Warns of the lookups of `markup` (read from `input`) that wrote their alt
/// over the documents `provider` served.
void WarnAboutLookups(const std::string& input, const std::u16string& markup,
                      const StreamProvider& provider, Warnings& warnings);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_FORMATTEDOUTPUT_H
