/*
 * Creates an empty temporary file with a chosen access and modification time and removes it on
 * destruction, storing the path only once the time is set, so an empty path means there is nothing
 * to remove.
 */
#include "DatedFile.h"

#include <tessmark/TessmarkText.h>

#include <cstdio>
#include <unistd.h>
#include <utime.h>

namespace testkit {

DatedFile::DatedFile(std::time_t modified) : modified_(modified) {
    char name[] = "/tmp/tessmark-dated-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return;
    close(fd);
    const utimbuf times{modified, modified};
    if (utime(name, &times) != 0) {
        std::remove(name);
        return;
    }
    path_ = name;
}

DatedFile::~DatedFile() {
    if (!path_.empty())
        std::remove(path_.c_str());
}

// Formats the stored time without reading the file, so it also answers when the path is empty.
std::u16string DatedFile::ModifiedText() const {
    std::tm local{};
    localtime_r(&modified_, &local);
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, "%c", &local);
    return tessmark::ToUtf16(std::string(text, length));
}

} // namespace testkit
