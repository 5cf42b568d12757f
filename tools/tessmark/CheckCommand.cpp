#include "Commands.h"
#include "Console.h"
#include "InputFiles.h"
#include "ModuleLocation.h"

namespace tessmark::cli {

int RunCheck(const Options& options) {
    const std::string input = options.inputs.empty() ? "-" : options.inputs.front();
    std::string error;
    std::u16string text;
    if (!ReadUtf16Text(input, text, error)) {
        PrintError(error);
        return kExitCheckError;
    }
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
    return tagged ? kExitSuccess : kExitNotTagged;
}

} // namespace tessmark::cli
