/*
 * Reads a named file or standard input whole and hands it on as raw bytes, UTF-16 or UTF-8. The
 * readers stack: UTF-8 text comes from the UTF-16 reader, which takes its bytes from ReadBytes,
 * which opens the file and lets ReadDescriptor read it in chunks. The size limit and long runs of
 * zero bytes are checked during the read, other NUL characters only after decoding. Failures come
 * back as false with a message that names the input, and the path "-" stands for standard input
 * throughout.
 */
#include "InputFiles.h"

#include "TerminalText.h"
#include "TextDecoding.h"
#include <tessmark/TessmarkHost.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessmark::cli {
namespace {

std::string TooLarge(const std::string& path, std::size_t limit) {
    return DisplayName(path) + " is larger than " + std::to_string(limit) +
           " bytes, the most the module can take";
}

// UTF-32 text has zero bytes of its own: in little-endian order 'A' followed by U+10000 gives five
// in a row, the most that text without a NUL character can have. Eight therefore cannot come from
// such text. Shorter runs are left to the search after decoding in ReadUtf16Text.
constexpr std::size_t kNulRun = 8;

// Counts zero bytes in a row across the chunks of a read; true once a run
// of kNulRun has been seen, with `offset` where it began.
class NulRunFinder {
public:
    bool Feed(const char* data, std::size_t size, std::size_t base, std::size_t& offset) {
        for (std::size_t i = 0; i < size; ++i) {
            run_ = data[i] == '\0' ? run_ + 1 : 0;
            if (run_ == kNulRun) {
                // Three zeros ending a first chunk of 65536 bytes and five opening the next meet
                // at i = 4: 65536 + 4 + 1 - 8 = 65533, the place of the first zero.
                offset = base + i + 1 - kNulRun;
                return true;
            }
        }
        return false;
    }

private:
    std::size_t run_ = 0;
};

// Reads to the end of `fd`, refusing more than `limit` bytes before it has
// them all, so that an endless device fails at once instead of filling memory.
bool ReadDescriptor(int fd, const std::string& path, std::size_t limit, Content content,
                    std::string& bytes, std::string& error) {
    struct stat status {};
    // Pipes, devices and files that report size 0 skip this step and rely on the check in the
    // loop.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        if (static_cast<unsigned long long>(status.st_size) > limit) {
            error = TooLarge(path, limit);
            return false;
        }
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    NulRunFinder nulRun;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = "cannot read " + DisplayName(path) + ": " + std::strerror(errno);
            return false;
        }
        // Still needed after the size check above, as a file can grow while it is read. The
        // subtraction cannot wrap, because bytes never holds more than the limit.
        if (static_cast<std::size_t>(got) > limit - bytes.size()) {
            error = TooLarge(path, limit);
            return false;
        }
        std::size_t offset = 0;
        if (content == Content::Text &&
            nulRun.Feed(chunk, static_cast<std::size_t>(got), bytes.size(), offset)) {
            error = DisplayName(path) + ": NUL characters at byte offset " +
                    std::to_string(offset) + " (tagged text and records are NUL-terminated text)";
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

} // namespace

std::string DisplayName(const std::string& path) {
    return path == "-" ? std::string("standard input") : QuoteName(path);
}

// Unlike DisplayName, adds no quotes or escapes, so the output format has to escape the name
// itself, as HtmlPage::Add does with its heading.
std::string HeadingName(const std::string& path) {
    return path == "-" ? std::string("standard input") : path;
}

std::string LocationName(const std::string& path) {
    if (path == "-")
        return "<stdin>";
    // Bare, as compilers write it, unless quoting has something to escape.
    std::string quoted = QuoteName(path);
    return quoted == "'" + path + "'" ? path : quoted;
}

bool ReadBytes(const std::string& path, std::size_t limit, Content content, std::string& bytes,
               std::string& error) {
    // ReadDescriptor appends and counts what is already there against the limit, so old contents
    // have to go first.
    bytes.clear();
    // Standard input is left open after the read. A file really named "-" can be reached as "./-".
    if (path == "-")
        return ReadDescriptor(STDIN_FILENO, path, limit, content, bytes, error);
#ifdef _WIN32
    // The path is UTF-8; the bytes as they are, and no child process inherits them.
    const std::u16string widePath = ToUtf16(path);
    const int fd = ::_wopen(reinterpret_cast<const wchar_t*>(widePath.c_str()),
                            _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (fd < 0) {
        error = "cannot open " + DisplayName(path) + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = ReadDescriptor(fd, path, limit, content, bytes, error);
    ::close(fd);
    return ok;
}

bool ReadUtf16Text(const std::string& path, std::u16string& text,
                   std::vector<std::string>& warnings, std::string& error) {
    std::string bytes;
    if (!ReadBytes(path, kMaxInputSize, Content::Text, bytes, error))
        return false;
    std::vector<std::string> notes;
    if (!DecodeXmlText(bytes, text, notes, error)) {
        error = DisplayName(path) + ": " + error;
        return false;
    }
    for (const std::string& note : notes)
        warnings.push_back(DisplayName(path) + ": " + note);
    // Catches NUL characters too few in a row for the byte check; the offset counts UTF-16 units,
    // not bytes of the file.
    const std::size_t nul = text.find(u'\0');
    if (nul != std::u16string::npos) {
        error = DisplayName(path) + ": NUL character at offset " + std::to_string(nul) +
                " (tagged text and records are NUL-terminated text)";
        return false;
    }
    return true;
}

bool ReadUtf8Text(const std::string& path, std::string& text, std::vector<std::string>& warnings,
                  std::string& error) {
    std::u16string wide;
    if (!ReadUtf16Text(path, wide, warnings, error))
        return false;
    text = ToUtf8(wide);
    return true;
}

} // namespace tessmark::cli
