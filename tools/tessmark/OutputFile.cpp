#include "OutputFile.h"

#include "Console.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessmark::cli {
namespace {

// The temporary file until it is renamed: removed if it is still there.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string pattern) : path_(std::move(pattern)) {
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0)
            path_.clear();
    }
    ~TemporaryFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    /// After a successful rename there is nothing left to remove.
    void Release() { path_.clear(); }

private:
    std::string path_;
    int fd_ = -1;
};

// A new file gets the permissions a plain create would give it.
mode_t CreationMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error) {
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    TemporaryFile file(folder + "." + name + ".XXXXXX");
    const auto fail = [&](const char* what) {
        error = std::string("cannot ") + what + " '" + path + "': " + std::strerror(errno);
        return false;
    };
    if (file.Descriptor() < 0)
        return fail("create a file beside");
    if (::fchmod(file.Descriptor(), CreationMode()) != 0 || !WriteAll(file.Descriptor(), bytes) ||
        !file.Close())
        return fail("write");
    if (std::rename(file.Path().c_str(), path.c_str()) != 0)
        return fail("write");
    file.Release();
    return true;
}

} // namespace tessmark::cli
