// The module's files on Linux: Tessmark.so, the program's folder from
// /proc/self/exe, the current folder from getcwd, and POSIX file status.
#include "ModuleFiles.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tessmark::cli::files {

const char* const kModuleFileName = "Tessmark.so";
const char kSeparator = '/';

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

bool CurrentFolder(std::string& folder, std::string& error) {
    std::string path(256, '\0');
    while (::getcwd(path.data(), path.size()) == nullptr) {
        if (errno != ERANGE) {
            error = "cannot find the current folder: " + std::string(std::strerror(errno));
            return false;
        }
        path.resize(path.size() * 2);
    }
    path.resize(std::strlen(path.c_str()));
    folder = path;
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

std::string AsFilePath(const std::string& name) {
    // dlopen searches the library path for a name without a slash.
    return name.find('/') == std::string::npos ? "./" + name : name;
}

} // namespace tessmark::cli::files
