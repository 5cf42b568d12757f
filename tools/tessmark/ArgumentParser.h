// Turns the command line into Options, or into help, version or a usage error.
#ifndef TESSMARK_TOOLS_TESSMARK_ARGUMENTPARSER_H
#define TESSMARK_TOOLS_TESSMARK_ARGUMENTPARSER_H

#include "Options.h"

#include <string>
#include <vector>

namespace tessmark::cli {

struct ParseOutcome {
    enum class Action { Run, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Run;
    Options options;
    std::string error; // for UsageError: one line, without the program name
};

/// Parses the arguments after the program name.
ParseOutcome ParseArguments(const std::vector<std::string>& args);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_ARGUMENTPARSER_H
