#include "Commands.h"
#include "Console.h"
#include "InputFiles.h"
#include "MarkupReasons.h"
#include "ModuleLocation.h"
#include "Warnings.h"

namespace tessmark::cli {

int RunCheck(const Options& options) {
    if (WouldReadTerminal(!options.inputs.empty())) {
        PrintError("check reads the text from FILE, or from standard input, which is a "
                   "terminal here; give a FILE, or '-' to type it (end with Ctrl-D)");
        return kExitUsage;
    }
    const std::string input = options.inputs.empty() ? "-" : options.inputs.front();
    Warnings warnings(options.quiet);
    std::string error;
    std::u16string text;
    std::vector<std::string> notes;
    if (!ReadUtf16Text(input, text, notes, error)) {
        PrintError(error);
        return kExitCheckError;
    }
    for (const std::string& note : notes)
        warnings.Add(note);
    Module module;
    if (!LoadModule(options.modulePath, module, error)) {
        PrintError(error);
        return kExitCheckError;
    }
    auto [hr, component] = module.CreateComponent();
    if (Failed(hr)) {
        PrintError("cannot create a component: " + HexCode(hr));
        return kExitCheckError;
    }
    std::int32_t result = 0;
    hr = component->ValidateMarkup(text.c_str(), &result);
    component.reset();

    if (hr != S_OK && hr != S_FALSE) {
        PrintError("validation failed: " + HexCode(hr));
        return kExitCheckError;
    }
    const bool tagged = hr == S_OK;
    if (!WriteStdout(tagged ? "tagged text\n" : "not tagged text\n", error)) {
        PrintError("cannot write the output: " + error);
        return kExitCheckError;
    }
    if (!tagged) {
        ExplainUntaggedText(input, text);
        return kExitNotTagged;
    }
    return warnings.Finish(kExitSuccess, options.strict);
}

} // namespace tessmark::cli
