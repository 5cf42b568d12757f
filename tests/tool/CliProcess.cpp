/*
 * Runs the tool as a child process and collects its output and exit status. The constructor
 * prepares arguments, environment and paths, then forks; the child redirects its streams and
 * executes the tool. Wait drains the pipe or terminal, reaps the child and reads the files, while
 * the destructor kills and reaps a child that was not waited for. A positive pid_ marks a child
 * still to be reaped, and a reader_ of 0 or more marks a stream to drain, so Wait is meant for one
 * call per object.
 */
#include "CliProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace clitest {

CliProcess::CliProcess(const std::vector<std::string>& args, const ProcessSetup& setup)
    : errToFile_(setup.err == Stream::File) {
    // Everything the child needs is made before fork: it only calls
    // async-signal-safe functions until exec.
    std::vector<std::string> strings{TESSMARK_CLI};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings, so the vector must not change from here until exec.
    for (std::string& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string outPath = (io_.Path() / "stdout").string();
    const std::string errPath = (io_.Path() / "stderr").string();
    const bool terminal = setup.out == Stream::Terminal || setup.err == Stream::Terminal;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        // The 23 characters compared include the equals sign. An inherited setting is dropped so
        // that the one added below is the only one.
        if (std::strncmp(*entry, "TESSMARK_REGISTRY_FILE=", 23) != 0)
            environment.emplace_back(*entry);
    }
    environment.emplace_back("TESSMARK_REGISTRY_FILE=/nonexistent/tessmark-cli-test.reg");
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Close-on-exec keeps the original ends out of the tool; the copy that dup2 makes does not
    // carry the flag.
    int pipeEnds[2] = {-1, -1};
    if (setup.out == Stream::Pipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // forkpty makes the terminal the child's standard input, output and error, so the child
    // redirects only the streams meant for elsewhere.
    pid_ = terminal ? ::forkpty(&reader_, nullptr, nullptr, nullptr) : ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Ignored signals and the signal mask survive exec, so both are reset.
        for (int signal = 1; signal < NSIG; ++signal)
            ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (setup.fileSizeLimit) {
            const rlimit size{*setup.fileSizeLimit, *setup.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        if (setup.out == Stream::File)
            ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        else if (setup.out == Stream::Pipe)
            ::dup2(pipeEnds[1], STDOUT_FILENO);
        if (setup.err == Stream::File)
            ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        ::execve(TESSMARK_CLI, argv.data(), envp.data());
        ::_exit(127);
    }
    // While the parent holds the writing end, its read would never see the end of the pipe.
    if (setup.out == Stream::Pipe) {
        ::close(pipeEnds[1]);
        reader_ = pipeEnds[0];
    }
}

CliProcess::~CliProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (reader_ >= 0)
        ::close(reader_);
}

CliResult CliProcess::Wait() {
    CliResult result;
    // Draining comes before waitpid, because a child blocked on a full pipe would never exit.
    if (reader_ >= 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(reader_, buffer, sizeof buffer);
            if (got > 0)
                result.out.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                break; // the end of a pipe; EIO once a terminal has no writer left
        }
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    // Keeps the destructor from signalling a process number that may have been reused.
    pid_ = -1;
    // A signal is reported as a shell does: SIGTERM, 15, gives 143.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (reader_ < 0)
        result.out = ReadFile(io_.Path() / "stdout");
    if (errToFile_)
        result.err = ReadFile(io_.Path() / "stderr");
    return result;
}

} // namespace clitest
