/*
 * Asks the module's component whether each input is tagged text, prints the answers and turns the
 * gravest one into the exit status. RunCheck loads the module and creates one component for all
 * inputs; CheckOne reads, validates and reports a single input. A failed input does not stop the
 * ones after it.
 */
#include "Commands.h"
#include "Console.h"
#include "InputFiles.h"
#include "MarkupReasons.h"
#include "ModuleLocation.h"
#include "Warnings.h"

#include <algorithm>

namespace tessmark::cli {
namespace {

// What one input turned out to be, in the order of the exit statuses: an
// error outweighs text that is not tagged, which outweighs tagged text.
enum class Verdict { Tagged, NotTagged, Error };

int ExitStatus(Verdict verdict) {
    switch (verdict) {
    case Verdict::Tagged:
        return kExitSuccess;
    case Verdict::NotTagged:
        return kExitNotTagged;
    case Verdict::Error:
        break;
    }
    return kExitCheckError;
}

// heading is empty for a single input, which leaves out the header line and the prefix of the
// validation error. first is shared between calls and tells whether a header is still to be the
// first one.
Verdict CheckOne(ITaggedText& component, const std::string& input, const std::string& heading,
                 bool& first, Warnings& warnings) {
    std::string error;
    std::u16string text;
    std::vector<std::string> notes;
    if (!ReadUtf16Text(input, text, notes, error)) {
        PrintError(error);
        return Verdict::Error;
    }
    for (const std::string& note : notes)
        warnings.Add(note);
    std::int32_t result = 0;
    const HRESULT hr = component.ValidateMarkup(text.c_str(), &result);
    // S_FALSE is a success code that means not tagged here, so a plain test for failure would not
    // separate the two answers.
    if (hr != S_OK && hr != S_FALSE) {
        PrintError((heading.empty() ? "" : heading + ": ") +
                   "validation failed: " + DescribeCode(hr));
        return Verdict::Error;
    }
    const bool tagged = hr == S_OK;
    // Several inputs are headed as head(1) heads files.
    const std::string head =
        heading.empty() ? "" : (first ? "==> " : "\n==> ") + heading + " <==\n";
    // An input that failed before this point leaves first as it was, so the next header still goes
    // without a blank line in front.
    first = false;
    if (!WriteStdout(head + (tagged ? "tagged text\n" : "not tagged text\n"), error)) {
        PrintError("cannot write the output: " + error);
        return Verdict::Error;
    }
    if (tagged)
        return Verdict::Tagged;
    ExplainUntaggedText(input, text);
    return Verdict::NotTagged;
}

} // namespace

int RunCheck(const Options& options) {
    if (WouldReadTerminal(!options.inputs.empty())) {
        PrintError("check reads the text from FILE, or from standard input, which is a "
                   "terminal here; give a FILE, or '-' to type it (end with Ctrl-D)");
        return kExitUsage;
    }
    const std::vector<std::string> inputs =
        options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs;
    Warnings warnings(options.quiet);
    std::string error;
    Module module;
    if (!LoadModule(options.modulePath, module, error)) {
        PrintError(error);
        return kExitCheckError;
    }
    auto [hr, component] = module.CreateComponent();
    if (Failed(hr)) {
        PrintError("cannot create a component: " + DescribeCode(hr));
        return kExitCheckError;
    }
    Verdict worst = Verdict::Tagged;
    bool first = true;
    for (const std::string& input : inputs) {
        const std::string heading = inputs.size() > 1 ? HeadingName(input) : std::string();
        const Verdict verdict = CheckOne(*component, input, heading, first, warnings);
        // Relies on the order of Verdict's enumerators: Tagged, Error, NotTagged ends as Error.
        worst = std::max(worst, verdict);
    }
    // Lets go of the component while module is still alive.
    component.reset();
    return warnings.Finish(ExitStatus(worst), options.strict);
}

} // namespace tessmark::cli
