// Finding and loading Tessmark.so, as an installed or a freshly built host would.
#ifndef TESSMARK_TOOLS_TESSMARK_MODULELOCATION_H
#define TESSMARK_TOOLS_TESSMARK_MODULELOCATION_H

#include <tessmark/TessmarkHost.h>

#include <optional>
#include <string>
#include <vector>

namespace tessmark::cli {

/// The paths tried without --module, in order: Tessmark.so next to the
/// executable, then in the installed layout's module folder relative to it.
/// Empty, with `error` set, when the executable's own path is unknown.
std::vector<std::string> DefaultModulePaths(std::string& error);
/// Loads `explicitPath` (a name without a slash is taken in the current
/// folder) or the first default path that exists. False with `error` set.
bool LoadModule(const std::optional<std::string>& explicitPath, Module& module, std::string& error);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_MODULELOCATION_H
