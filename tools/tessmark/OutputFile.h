// Writing the output file of -o: whole, or not at all.
#ifndef TESSMARK_TOOLS_TESSMARK_OUTPUTFILE_H
#define TESSMARK_TOOLS_TESSMARK_OUTPUTFILE_H

#include <memory>
#include <string>
#include <string_view>

namespace tessmark::cli {

/// The file that -o names. A regular file (new, or reached through symbolic
/// links, which stay links) gets a temporary file beside it, renamed over it
/// once complete, so that a reader sees the old file or the whole new one and
/// a failure, or a signal that ends the process, leaves it as it was. The file
/// keeps its mode; a new one gets 0666 less the umask. Anything else (a device
/// such as /dev/null, a FIFO) is written in place, never replaced.
class OutputFile {
public:
    OutputFile();
    ~OutputFile(); // without Commit: the temporary file goes, the target stays
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Gets ready to write `path` (creates the temporary file, or opens a
    /// device or FIFO, which may wait for a reader). False, with `error`
    /// set, when it cannot.
    bool Open(const std::string& path, std::string& error);
    /// Writes `bytes` ahead of the rest, so that a long output need not be
    /// held in memory. False, with `error` set, when the write fails; the
    /// target stays as it was.
    bool Append(std::string_view bytes, std::string& error);
    /// Writes `bytes` and puts the whole in place. False, with `error` set,
    /// when a write, the close or the rename fails.
    bool Commit(std::string_view bytes, std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// Open and Commit in one.
inline bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error) {
    OutputFile file;
    return file.Open(path, error) && file.Commit(bytes, error);
}

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_OUTPUTFILE_H
