// Finding Tessmark.dll on Windows: next to tessmark.exe (GetModuleFileNameW),
// then in the installed layout's module folder relative to it.
#include "../ModuleLocation.h"

#include <windows.h>

#ifndef TESSMARK_INSTALLED_MODULE_DIR
#error "TESSMARK_INSTALLED_MODULE_DIR must be defined by the build"
#endif

namespace tessmark::cli {
namespace {

constexpr const char* kModuleFileName = "Tessmark.dll";

// Gives the folder with its trailing separator, so a caller appends a name directly:
// C:\bin\tessmark.exe yields C:\bin\.
bool ExecutableFolder(std::string& folder, std::string& error) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            error = "cannot find this program's own path (error " + std::to_string(GetLastError()) +
                    ")";
            return false;
        }
        // A whole path returns its length without the terminator, a cut one returns the buffer's
        // full size, so only a strictly smaller length is complete. From MAX_PATH (260) the buffer
        // grows to 520, then 1040.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2); // the name was cut short
    }
    const std::string utf8 =
        ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(path.data()), path.size()));
    folder = utf8.substr(0, utf8.find_last_of("\\/") + 1);
    return true;
}

// Any failure to read the attributes counts as absent, not just a missing file.
bool Exists(const std::string& path) {
    const std::u16string wide = ToUtf16(path);
    return GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str())) !=
           INVALID_FILE_ATTRIBUTES;
}

} // namespace

// The list is empty only when the program's own path could not be read, and `error` is then set.
// The paths come in order of preference and are not checked for existence here.
std::vector<std::string> DefaultModulePaths(std::string& error) {
    std::string folder;
    if (!ExecutableFolder(folder, error))
        return {};
    return {folder + kModuleFileName,
            folder + TESSMARK_INSTALLED_MODULE_DIR + "\\" + kModuleFileName};
}

bool LoadModule(const std::optional<std::string>& explicitPath, Module& module,
                std::string& error) {
    if (explicitPath) {
        // LoadLibraryW searches the system's folders for a bare name; a user
        // naming a file means the file.
        const std::string path = explicitPath->find_first_of("\\/:") == std::string::npos
                                     ? ".\\" + *explicitPath
                                     : *explicitPath;
        if (module.Load(path))
            return true;
        error = "cannot load the module: " + module.Error();
        return false;
    }
    const std::vector<std::string> candidates = DefaultModulePaths(error);
    if (candidates.empty())
        return false;
    // The first candidate that exists decides. If it fails to load, its error is reported and the
    // next one is not tried.
    for (const std::string& candidate : candidates) {
        if (!Exists(candidate))
            continue;
        if (module.Load(candidate))
            return true;
        error = "cannot load the module: " + module.Error();
        return false;
    }
    // Neither file was found. This load is made for the reason it leaves in module.Error(), which
    // the message joins with the second path.
    module.Load(candidates.front());
    error = "cannot load the module: " + module.Error() + " (also looked for " + candidates.back() +
            "; choose one with --module PATH)";
    return false;
}

} // namespace tessmark::cli
