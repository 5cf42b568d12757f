// The registry file: loading it, finding its keys.
#include "platform/RegistryFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Larger files are not registry exports; refusing them bounds what one
// report's open step may read.
constexpr std::size_t kMaxFileSize = 16u << 20;

// Closes a file descriptor when the holder goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : descriptor(fd) {}
    ~FileDescriptor() {
        if (descriptor >= 0)
            close(descriptor);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const noexcept { return descriptor; }

private:
    int descriptor;
};

// The whole file, or false when it can't be read as a regular file of
// bounded size. O_NONBLOCK keeps a FIFO named by mistake from hanging us.
bool ReadWholeFile(const std::string& path, std::string& content) {
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        return false;
    struct stat status {};
    if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
        static_cast<std::size_t>(status.st_size) > kMaxFileSize)
        return false;
    content.clear();
    char chunk[8192];
    for (;;) {
        const ssize_t got = read(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (content.size() + static_cast<std::size_t>(got) > kMaxFileSize)
            return false;
        content.append(chunk, static_cast<std::size_t>(got));
    }
}

const char* NonEmptyEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

} // namespace

std::string FoldRegistryName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

RegistryFile::RegistryFile() {
    for (RegistryRoot root :
         {RegistryRoot::ClassesRoot, RegistryRoot::CurrentUser, RegistryRoot::LocalMachine,
          RegistryRoot::Users, RegistryRoot::CurrentConfig})
        keys.try_emplace(KeyName(root, std::string()));
}

RegistryFile RegistryFile::LoadFile(const std::string& path) {
    std::string content;
    if (path.empty() || !ReadWholeFile(path, content))
        return RegistryFile();
    return Parse(content);
}

std::string RegistryFile::UserFilePath() {
    if (const char* explicitFile = NonEmptyEnvironment("TESSMARK_REGISTRY_FILE"))
        return explicitFile;
    std::string configHome;
    if (const char* xdg = NonEmptyEnvironment("XDG_CONFIG_HOME"))
        configHome = xdg;
    else if (const char* home = NonEmptyEnvironment("HOME"))
        configHome = std::string(home) + "/.config";
    else
        return {};
    return configHome + "/Corvane/user.reg";
}

const RegistryKeyData* RegistryFile::FindKey(RegistryRoot root, std::string_view subKey) const {
    KeyName name(root, FoldRegistryName(subKey));
    if (const auto found = keys.find(name); found != keys.end())
        return &found->second;
    // A parent that no key line names itself: the first path at or after
    // "subKey\" is one of its sub-keys' paths if it has any.
    name.second += '\\';
    const auto next = keys.lower_bound(name);
    if (next == keys.end() || next->first.first != root ||
        !next->first.second.starts_with(name.second))
        return nullptr;
    static const RegistryKeyData kNoValues;
    return &kNoValues;
}

RegistryKeyData& RegistryFile::AddKey(RegistryRoot root, std::string_view subKey) {
    return keys[KeyName(root, FoldRegistryName(subKey))];
}

} // namespace platform
