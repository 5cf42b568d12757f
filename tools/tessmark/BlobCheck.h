// Checking a blob file as the module will walk it, record by record.
#ifndef TESSMARK_TOOLS_TESSMARK_BLOBCHECK_H
#define TESSMARK_TOOLS_TESSMARK_BLOBCHECK_H

#include "SourceData.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessmark::cli {

/// Appends one entry per record of `blob` (from the file shown as `name`):
/// its text's well-formedness, or, where the blob stops making sense (a
/// length running past the end, a zero length, bytes after the last record),
/// one last entry saying so.
void CheckBlobRecords(std::string_view blob, const std::string& name,
                      std::vector<RecordCheck>& records);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_BLOBCHECK_H
