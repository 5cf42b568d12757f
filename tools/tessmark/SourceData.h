// The source data given with --data and --blob, and the records of 'blob'.
#ifndef TESSMARK_TOOLS_TESSMARK_SOURCEDATA_H
#define TESSMARK_TOOLS_TESSMARK_SOURCEDATA_H

#include "Options.h"
#include <tessmark/TessmarkHost.h>

#include <string>
#include <vector>

namespace tessmark::cli {

/// Appends one record per file (read as UTF-8 text) to `blob`.
bool AppendRecords(const std::vector<std::string>& files, std::string& blob, std::string& error);
/// Serves every stream of `sources` from `provider`, records and blobs of a
/// stream in command-line order. False, with `error` set, when a file cannot
/// be read or a stream's data exceed what the module can take.
bool LoadSourceData(const std::vector<StreamSource>& sources, MemoryProvider& provider,
                    std::string& error);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_SOURCEDATA_H
