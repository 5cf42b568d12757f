/*
 * Creates a new, uniquely named file in $TMPDIR, or in /tmp when that is unset or empty, and
 * returns a write stream over it that the caller closes.
 */
#include "platform/TempFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

std::FILE* CreateTemporaryStream(const char* prefix) noexcept {
    if (!prefix)
        return nullptr;
    try {
        std::string path = TemporaryFolder();
        if (path.back() != '/')
            path += '/';
        path += prefix;
        path += "XXXXXX";
        // mkostemp replaces the six X's in `path` itself, so unlink below gets the real name.
        const int fd = mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        std::FILE* stream = fdopen(fd, "w");
        if (!stream) {
            close(fd);
            unlink(path.c_str());
        }
        return stream;
    } catch (...) {
        return nullptr; // no memory for the path
    }
}

} // namespace platform
