#include "ModuleLocation.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TESSMARK_INSTALLED_MODULE_DIR
#error "TESSMARK_INSTALLED_MODULE_DIR must be defined by the build"
#endif

namespace tessmark::cli {
namespace {

constexpr const char* kModuleFileName = "Tessmark.so";

bool ExecutableFolder(std::string& folder, std::string& error) {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            error = "cannot find this program's own path (/proc/self/exe): " +
                    std::string(std::strerror(errno));
            return false;
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        path.resize(path.size() * 2); // the link may have been cut short
    }
    folder = path.substr(0, path.rfind('/') + 1);
    return true;
}

bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// dlopen would block on a FIFO, and read a device without end.
bool IsOtherThanARegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

} // namespace

std::vector<std::string> DefaultModulePaths(std::string& error) {
    std::string folder;
    if (!ExecutableFolder(folder, error))
        return {};
    return {folder + kModuleFileName,
            folder + TESSMARK_INSTALLED_MODULE_DIR + "/" + kModuleFileName};
}

bool LoadModule(const std::optional<std::string>& explicitPath, Module& module,
                std::string& error) {
    if (explicitPath) {
        // dlopen searches the library path for a bare name; a user naming a
        // file means the file.
        const std::string path =
            explicitPath->find('/') == std::string::npos ? "./" + *explicitPath : *explicitPath;
        if (IsOtherThanARegularFile(path)) {
            error = "cannot load the module: '" + path + "' is not a regular file";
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
            error = "cannot load the module: '" + candidate + "' is not a regular file";
            return false;
        }
        if (module.Load(candidate))
            return true;
        error = "cannot load the module: " + module.Error();
        return false;
    }
    // None exists: dlopen's own words for the first, and where else we looked.
    module.Load(candidates.front());
    error = "cannot load the module: " + module.Error() + " (also looked for " + candidates.back() +
            "; choose one with --module PATH)";
    return false;
}

} // namespace tessmark::cli
