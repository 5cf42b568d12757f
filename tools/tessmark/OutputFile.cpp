#include "OutputFile.h"

#include "Console.h"
#include "RemovalOnSignal.h"
#include "TerminalText.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tessmark::cli {
namespace {

constexpr int kMaxLinks = 40; // as the kernel follows them

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that `path` names once its symbolic links are followed (the path
// itself when it is no link, or names nothing yet). A relative link is read
// from the folder of the link.
bool FollowLinks(std::string path, std::string& target) {
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            target = std::move(path);
            return true;
        }
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : PATH_MAX),
                         '\0');
        ssize_t length = 0;
        while ((length = ::readlink(path.c_str(), link.data(), link.size())) >= 0 &&
               static_cast<std::size_t>(length) == link.size())
            link.resize(link.size() * 2); // the link changed since lstat
        if (length < 0)
            return false;
        link.resize(static_cast<std::size_t>(length));
        path = link.front() == '/' ? link : FolderOf(path) + link;
    }
    errno = ELOOP;
    return false;
}

// A new file gets the permissions a plain create would give it.
mode_t CreationMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

struct OutputFile::State {
    std::string path; // as given, for messages
    std::string target;
    int fd = -1;
    std::string temporary; // empty when the target is written in place
    std::optional<RemovalOnSignal> removal;

    ~State() {
        if (fd >= 0)
            ::close(fd);
        RemoveTemporary();
    }

    void RemoveTemporary() {
        if (temporary.empty())
            return;
        const RemovalOnSignal::Hold held;
        ::unlink(temporary.c_str());
        removal->Forget();
        temporary.clear();
    }

    bool Fail(const char* what, std::string& error) const {
        error = std::string("cannot ") + what + " " + QuoteName(path) + ": " + std::strerror(errno);
        return false;
    }

    // The temporary file, with `status`'s mode and owner when the target
    // exists (else the mode of a new file).
    bool CreateTemporary(const struct stat* status, std::string& error) {
        std::string name = target.substr(FolderOf(target).size());
        std::string pattern = FolderOf(target) + "." + name + ".XXXXXX";
        removal.emplace();
        {
            const RemovalOnSignal::Hold held;
            fd = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (fd >= 0) {
                temporary = std::move(pattern);
                removal->Watch(temporary.c_str());
            }
        }
        if (fd < 0)
            return Fail("create a file beside", error);
        mode_t mode = CreationMode();
        if (status != nullptr) {
            mode = status->st_mode & 07777;
            // Another owner's file keeps its owner where this process may
            // give it; else it loses set-user-ID and set-group-ID.
            if ((status->st_uid != ::geteuid() || status->st_gid != ::getegid()) &&
                ::fchown(fd, status->st_uid, status->st_gid) != 0)
                mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        }
        if (::fchmod(fd, mode) != 0)
            return Fail("write", error);
        return true;
    }
};

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() = default;

bool OutputFile::Open(const std::string& path, std::string& error) {
    state_ = std::make_unique<State>();
    State& state = *state_;
    state.path = path;
    if (!FollowLinks(path, state.target))
        return state.Fail("follow the symbolic link", error);
    struct stat status {};
    if (::stat(state.target.c_str(), &status) != 0)
        return state.CreateTemporary(nullptr, error);
    if (S_ISREG(status.st_mode))
        return state.CreateTemporary(&status, error);
    // A device, a FIFO (which waits for a reader here), a folder (refused).
    state.fd = ::open(state.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (state.fd < 0)
        return state.Fail("write", error);
    return true;
}

bool OutputFile::Append(std::string_view bytes, std::string& error) {
    State& state = *state_;
    if (WriteAll(state.fd, bytes))
        return true;
    return state.Fail("write", error);
}

bool OutputFile::Commit(std::string_view bytes, std::string& error) {
    State& state = *state_;
    const bool written = WriteAll(state.fd, bytes);
    const int writeError = errno;
    const bool closed = ::close(std::exchange(state.fd, -1)) == 0;
    if (!written)
        errno = writeError; // what the write said, not the close
    if (!written || !closed)
        return state.Fail("write", error);
    if (state.temporary.empty())
        return true;
    const RemovalOnSignal::Hold held;
    if (std::rename(state.temporary.c_str(), state.target.c_str()) != 0)
        return state.Fail("write", error);
    state.removal->Forget();
    state.temporary.clear();
    return true;
}

} // namespace tessmark::cli
