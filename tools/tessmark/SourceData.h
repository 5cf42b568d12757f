// The source data given with --data and --blob, and the records of 'blob'.
#ifndef TESSMARK_TOOLS_TESSMARK_SOURCEDATA_H
#define TESSMARK_TOOLS_TESSMARK_SOURCEDATA_H

#include "Options.h"
#include "StreamProvider.h"
#include "Warnings.h"
#include "XmlCheck.h"
#include <tessmark/TessmarkHost.h>

#include <optional>
#include <string>
#include <vector>

namespace tessmark::cli {

/// One record of a stream as the module will read it, and where it came from.
struct RecordCheck {
    std::string label; // the file, with the record's place in a blob file
    std::optional<XmlProblem> problem;
};

/// A stream's blob, built up in command-line order, with its records' checks.
struct StreamData {
    std::string blob;
    std::vector<RecordCheck> records;
};

/// Appends one record per file (read as XML text, handed on as UTF-8).
bool AppendRecords(const std::vector<std::string>& files, StreamData& data, Warnings& warnings,
                   std::string& error);
/// Appends a ready blob file as it is, checking its records as the module
/// will walk them.
bool AppendBlobFile(const std::string& file, StreamData& data, Warnings& warnings,
                    std::string& error);
/// Warns about the first record of `data` that the module will refuse: it
/// and every record after it are not used. `stream` is empty for 'blob'.
void WarnAboutRefusedRecords(const std::string& stream, const StreamData& data, Warnings& warnings);

/// Serves every stream of `sources` from `provider`, records and blobs of a
/// stream in command-line order, and warns about records the module will
/// not use. False, with `error` set, when a file cannot be read or a
/// stream's data exceed what the module can take.
bool LoadSourceData(const std::vector<StreamSource>& sources, StreamProvider& provider,
                    Warnings& warnings, std::string& error);

/// Warns about streams given but never asked for, and asked for but not given.
void WarnAboutStreamUse(const StreamProvider& provider, Warnings& warnings);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_SOURCEDATA_H
