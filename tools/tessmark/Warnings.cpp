/*
 * Counts warnings even when quiet drops their text, so that --strict can still fail a quiet run.
 * Finish passes on a status that is already a failure unchanged.
 */
#include "Warnings.h"

#include "Console.h"
#include "Options.h"

#include <string>

namespace tessmark::cli {

void Warnings::Add(std::string_view message) {
    ++count_;
    if (!quiet_)
        PrintError("warning: " + std::string(message));
}

int Warnings::Finish(int status, bool strict) const {
    if (!strict || count_ == 0 || status != kExitSuccess)
        return status;
    PrintError(std::to_string(count_) + (count_ == 1 ? " warning" : " warnings") +
               ", and --strict makes any warning a failure");
    return kExitFailure;
}

} // namespace tessmark::cli
