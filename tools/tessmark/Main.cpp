// tessmark: the command-line host of the Tessmark module.
#include "ArgumentParser.h"
#include "Commands.h"
#include "Console.h"
#include "HelpText.h"
#ifdef _WIN32
#include "win32/Startup.h"
#endif

#include <clocale>
#include <exception>
#include <string>
#include <vector>

using namespace tessmark::cli;

namespace {

int Run(const Options& options) {
    switch (options.command) {
    case Command::Render:
        return RunRender(options);
    case Command::Merge:
        return RunMerge(options);
    case Command::Check:
        return RunCheck(options);
    case Command::Blob:
        return RunBlob(options);
    }
    // Reached only by a value outside the enumerators, as each case returns.
    return kExitUsage;
}

// Help and version text count as real output: if standard output cannot take them, the command
// fails instead of exiting with success.
int Print(const std::string& text) {
    std::string error;
    if (WriteStdout(text, error))
        return kExitSuccess;
    PrintError("cannot write the output: " + error);
    return kExitFailure;
}

} // namespace

int main(int argc, char** argv) {
    // Field values follow the user's locale, as they would in a host application.
    std::setlocale(LC_ALL, "");

#ifdef _WIN32
    (void)argc;
    (void)argv;
    // Comes before the arguments are parsed, so that help, version text and results alike go out
    // through streams already switched.
    UseBinaryStandardStreams();
    const ParseOutcome outcome = ParseArguments(CommandLineArguments());
#else
    const ParseOutcome outcome = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
#endif
    switch (outcome.action) {
    case ParseOutcome::Action::ShowHelp:
        return Print(HelpText());
    case ParseOutcome::Action::ShowVersion:
        return Print(VersionText());
    case ParseOutcome::Action::UsageError:
        PrintError(outcome.error + "\n" + UsageHint());
        return kExitUsage;
    case ParseOutcome::Action::Run:
        // Only Run leaves the switch; the other actions have returned, so options are used only
        // after a successful parse.
        break;
    }
    try {
        return Run(outcome.options);
    } catch (const std::exception& error) {
        PrintError(error.what());
    }
    // Reached only after an exception. Check has an exit code of its own for errors, so a script
    // can tell them from its other results.
    return outcome.options.command == Command::Check ? kExitCheckError : kExitFailure;
}
