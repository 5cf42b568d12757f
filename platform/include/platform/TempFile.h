// New files in the temporary folder, made safely: the name is chosen and the
// file created in one exclusive step, so no other process can slip a file or
// link in between.
#ifndef TESSMARK_PLATFORM_TEMPFILE_H
#define TESSMARK_PLATFORM_TEMPFILE_H

#include <cstdio>
#include <string>

namespace platform {

/// The temporary folder: $TMPDIR if set and not empty, else /tmp.
std::string TemporaryFolder();

/// Creates a new file in TemporaryFolder() named `prefix` and a unique
/// six-character suffix (mkostemp: exclusive, mode 0600, close-on-exec) and
/// opens it as a stream for writing. Null when the file can't be created or
/// opened; a file created but not opened is removed again.
std::FILE* CreateTemporaryStream(const char* prefix) noexcept;

} // namespace platform

#endif // TESSMARK_PLATFORM_TEMPFILE_H
