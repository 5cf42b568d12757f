// Runs the tessmark executable as a subprocess and captures what it did.
#ifndef TESSMARK_TESTS_TOOL_CLIRUNNER_H
#define TESSMARK_TESTS_TOOL_CLIRUNNER_H

#include <filesystem>
#include <string>
#include <vector>

namespace clitest {

struct CliResult {
    int exitCode = -1; // 128 + signal number when a signal ended it
    std::string out;
    std::string err;
};

/// Runs `program` (default: the built tessmark) with `args` in `workingDir`
/// (default: the test's own), feeding `input` on standard input. The error
/// log stays off: the child's registry file does not exist.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {},
                 const std::string& workingDir = {}, const std::string& program = TESSMARK_CLI);

/// Runs the built tessmark with a pseudo-terminal as standard input and
/// output (`out` is what the terminal showed, line ends as CR LF); its
/// standard error goes to a file.
CliResult RunOnTerminal(const std::vector<std::string>& args);

/// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    /// Writes `bytes` to `name` inside the folder; returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

/// The file's whole content.
std::string ReadFile(const std::filesystem::path& path);

} // namespace clitest

#endif // TESSMARK_TESTS_TOOL_CLIRUNNER_H
