#include "InputFiles.h"

#include <tessmark/TessmarkHost.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace tessmark::cli {
namespace {

bool ReadDescriptor(int fd, std::string& bytes) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

// The text of a file's bytes: without a leading byte-order mark, and never
// with a NUL, which would silently end the terminated string the module reads.
bool CleanText(const std::string& path, std::string_view& bytes, std::string& error) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (bytes.substr(0, byteOrderMark.size()) == byteOrderMark)
        bytes.remove_prefix(byteOrderMark.size());
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        error = DisplayName(path) + " is UTF-16 (it starts with a UTF-16 byte-order mark); "
                                    "convert it to UTF-8, e.g. with iconv -f UTF-16 -t UTF-8";
        return false;
    }
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) {
        error = DisplayName(path) + ": NUL byte at offset " + std::to_string(nul) +
                " (tagged text and records are NUL-terminated text)";
        return false;
    }
    return true;
}

} // namespace

std::string DisplayName(const std::string& path) {
    return path == "-" ? std::string("standard input") : "'" + path + "'";
}

bool ReadBytes(const std::string& path, std::string& bytes, std::string& error) {
    bytes.clear();
    if (path == "-") {
        if (ReadDescriptor(STDIN_FILENO, bytes))
            return true;
        error = "cannot read standard input: " + std::string(std::strerror(errno));
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + DisplayName(path) + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = ReadDescriptor(fd, bytes);
    const int readError = errno;
    ::close(fd);
    if (!ok)
        error = "cannot read " + DisplayName(path) + ": " + std::strerror(readError);
    return ok;
}

bool ReadUtf16Text(const std::string& path, std::u16string& text, std::string& error) {
    std::string bytes;
    if (!ReadBytes(path, bytes, error))
        return false;
    std::string_view view = bytes;
    if (!CleanText(path, view, error))
        return false;
    text = ToUtf16(view);
    return true;
}

bool ReadUtf8Text(const std::string& path, std::string& text, std::string& error) {
    std::u16string wide;
    if (!ReadUtf16Text(path, wide, error))
        return false;
    text = ToUtf8(wide);
    return true;
}

} // namespace tessmark::cli
