/*
 * Gathers the records of the input files into one blob in memory and writes it to standard output.
 * Errors go through PrintError to standard error, apart from the binary data.
 */
#include "Commands.h"
#include "Console.h"
#include "SourceData.h"
#include "Warnings.h"

#include <unistd.h>

namespace tessmark::cli {

int RunBlob(const Options& options) {
    // The blob is binary (length fields, NUL bytes): not for a terminal.
    if (::isatty(STDOUT_FILENO)) {
        PrintError("refusing to write a binary blob to a terminal; redirect standard output");
        return kExitUsage;
    }
    Warnings warnings(options.quiet);
    StreamData data;
    std::string error;
    if (!AppendRecords(options.inputs, data, warnings, error)) {
        PrintError(error);
        return kExitFailure;
    }
    WarnAboutRefusedRecords({}, data, warnings);
    // Comes after all the files were read, so a failed input leaves no partial blob behind.
    if (!WriteStdout(data.blob, error)) {
        PrintError("cannot write the blob: " + error);
        return kExitFailure;
    }
    return warnings.Finish(kExitSuccess, options.strict);
}

} // namespace tessmark::cli
