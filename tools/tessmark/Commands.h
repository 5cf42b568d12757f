// The four commands; each returns the process exit status.
#ifndef TESSMARK_TOOLS_TESSMARK_COMMANDS_H
#define TESSMARK_TOOLS_TESSMARK_COMMANDS_H

#include "Options.h"

namespace tessmark::cli {

/// Resolves the input mark-up and prints it as text or JSON.
int RunRender(const Options& options);
/// Resolves one template once per record of a records file.
int RunMerge(const Options& options);
/// Tells whether the input is tagged text.
int RunCheck(const Options& options);
/// Writes one blob of the input files to standard output.
int RunBlob(const Options& options);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_COMMANDS_H
