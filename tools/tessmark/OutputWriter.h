// One output of render in its format, made of one resolution after another:
// a single input, several inputs (each under a heading, as head(1) does), or
// the records of a merge.
#ifndef TESSMARK_TOOLS_TESSMARK_OUTPUTWRITER_H
#define TESSMARK_TOOLS_TESSMARK_OUTPUTWRITER_H

#include "Options.h"
#include "OutputFormats.h"

#include <memory>
#include <string>
#include <vector>

namespace tessmark::cli {

class OutputWriter {
public:
    virtual ~OutputWriter() = default;

    /// The bytes to write now for one resolution's calls, under `heading`
    /// when it is not empty. The HTML page gathers them for Finish instead.
    virtual std::string Record(const std::vector<SinkCall>& calls, const std::string& heading) = 0;
    /// The bytes to write after the last record.
    virtual std::string Finish() { return {}; }
    /// What the looks of the output mean, for standard error; empty when the
    /// format shows no looks.
    virtual std::string Legend() const { return {}; }
};

/// What a writer needs to know beyond its format.
struct WriterOptions {
    OutputFormat format = OutputFormat::Text;
    bool colour = false; // ansi: with SGR escapes; without, ansi is text
    HtmlPageOptions page;
};

std::unique_ptr<OutputWriter> MakeOutputWriter(const WriterOptions& options);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_OUTPUTWRITER_H
