// Finding and loading the module: --module, else next to the program, else
// in the installed layout's module folder relative to it.
#include "ModuleLocation.h"
#include "ModuleFiles.h"
#include "TerminalText.h"

#ifndef TESSMARK_INSTALLED_MODULE_DIR
#error "TESSMARK_INSTALLED_MODULE_DIR must be defined by the build"
#endif

namespace tessmark::cli {

using namespace files;

std::vector<std::string> DefaultModulePaths(std::string& error) {
    std::string folder;
    if (!ExecutableFolder(folder, error))
        return {};
    return {folder + kModuleFileName,
            folder + TESSMARK_INSTALLED_MODULE_DIR + kSeparator + kModuleFileName};
}

bool LoadModule(const std::optional<std::string>& explicitPath, Module& module,
                std::string& error) {
    if (explicitPath) {
        // A user naming a file means the file.
        const std::string path = AsFilePath(*explicitPath);
        if (IsOtherThanARegularFile(path)) {
            error = "cannot load the module: " + QuoteName(path) + " is not a regular file";
            return false;
        }
        if (module.Load(path))
            return true;
        error = "cannot load the module: " + module.Error();
        return false;
    }
    const std::vector<std::string> candidates = DefaultModulePaths(error);
    if (candidates.empty())
        return false;
    for (const std::string& candidate : candidates) {
        if (!Exists(candidate))
            continue;
        if (IsOtherThanARegularFile(candidate)) {
            error = "cannot load the module: " + QuoteName(candidate) + " is not a regular file";
            return false;
        }
        if (module.Load(candidate))
            return true;
        error = "cannot load the module: " + module.Error();
        return false;
    }
    // None exists: the loader's own words for the first, and where else we looked.
    module.Load(candidates.front());
    error = "cannot load the module: " + module.Error() + " (also looked for " +
            QuoteName(candidates.back()) + "; choose one with --module PATH)";
    return false;
}

} // namespace tessmark::cli
