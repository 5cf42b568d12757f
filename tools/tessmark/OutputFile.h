// Writing a whole output file, or none of it.
#ifndef TESSMARK_TOOLS_TESSMARK_OUTPUTFILE_H
#define TESSMARK_TOOLS_TESSMARK_OUTPUTFILE_H

#include <string>
#include <string_view>

namespace tessmark::cli {

/// Writes `bytes` into a new temporary file in the folder of `path`, then
/// renames it to `path`: a reader sees the old file or the whole new one,
/// and a failure leaves `path` as it was. False, with `error` set, on failure.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_OUTPUTFILE_H
