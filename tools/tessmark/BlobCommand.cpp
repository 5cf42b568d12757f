#include "Commands.h"
#include "Console.h"
#include "SourceData.h"

#include <unistd.h>

namespace tessmark::cli {

int RunBlob(const Options& options) {
    // The blob is binary (length fields, NUL bytes): not for a terminal.
    if (::isatty(STDOUT_FILENO)) {
        PrintError("refusing to write a binary blob to a terminal; redirect standard output");
        return kExitUsage;
    }
    std::string blob;
    std::string error;
    if (!AppendRecords(options.inputs, blob, error)) {
        PrintError(error);
        return kExitFailure;
    }
    if (!WriteStdout(blob, error)) {
        PrintError("cannot write the blob: " + error);
        return kExitFailure;
    }
    return kExitSuccess;
}

} // namespace tessmark::cli
