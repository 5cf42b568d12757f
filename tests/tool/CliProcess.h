// A tessmark process for the tests that need more than RunCli: a signal sent
// while it runs, a limit on the size of the files it writes, or a pipe or a
// terminal as its standard output or error.
#ifndef TESSMARK_TESTS_TOOL_CLIPROCESS_H
#define TESSMARK_TESTS_TOOL_CLIPROCESS_H

#include "CliRunner.h"

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace clitest {

/// Where a standard stream of the process goes. A terminal is one
/// pseudo-terminal, shared by the streams that use it; its output is read
/// as the terminal shows it (line feeds become CR LF).
enum class Stream { File, Pipe, Terminal };

struct ProcessSetup {
    Stream out = Stream::File;
    Stream err = Stream::File;           // File or Terminal
    std::optional<rlim_t> fileSizeLimit; // RLIMIT_FSIZE, in bytes
};

/// Started at once with standard input from /dev/null, the error log off
/// (as RunCli does), and every signal's default action.
class CliProcess {
public:
    CliProcess(const std::vector<std::string>& args, const ProcessSetup& setup = {});
    ~CliProcess(); // kills it if it still runs
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    pid_t Pid() const { return pid_; }
    /// Reads what it writes to a pipe or terminal until it ends, then waits
    /// for it. `out` holds the pipe's or the terminal's text (the terminal's
    /// when both streams use it), `err` the error file's.
    CliResult Wait();

private:
    TempDir io_;
    pid_t pid_ = -1;
    int reader_ = -1; // the pipe's or the terminal's reading end
    bool errToFile_ = true;
};

} // namespace clitest

#endif // TESSMARK_TESTS_TOOL_CLIPROCESS_H
