/*
 * Launches a command-line program as a child process and collects its exit code, output and error
 * text for tests to check. One route spawns the child with its three standard streams redirected
 * to files in a temporary folder; the other forks it onto a pseudo-terminal and reads the output
 * live, with only standard error going to a file. Both wait for the child to end before reading
 * those files back, and the folder disappears when the call returns, so results are copied into
 * strings first.
 */
#include "CliRunner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace clitest {
namespace {

std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        // The 23 characters compared include the "=", so a variable whose name merely starts the
        // same way is kept. Dropping the inherited entry leaves the one appended below as the only
        // setting.
        if (std::strncmp(*entry, "TESSMARK_REGISTRY_FILE=", 23) != 0)
            environment.emplace_back(*entry);
    }
    environment.emplace_back("TESSMARK_REGISTRY_FILE=/nonexistent/tessmark-cli-test.reg");
    return environment;
}

} // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& input,
                 const std::string& workingDir, const std::string& program) {
    const TempDir io;
    const std::string inPath = io.Write("stdin", input);
    const std::string outPath = (io.Path() / "stdout").string();
    const std::string errPath = (io.Path() / "stderr").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in the order added. The streams are opened before the change
    // of directory, so their paths resolve from the caller's directory even if the temporary path
    // is relative.
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (!workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());

    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    // These pointers refer to the buffers inside argvStrings, which must not change until the
    // spawn call has returned.
    std::vector<char*> argv;
    for (std::string& arg : argvStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = ChildEnvironment();
    std::vector<char*> envp;
    for (std::string& entry : envStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn returns the error number itself, hence strerror(spawned) below and not errno.
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot run " + program + ": " + std::strerror(spawned));

    int status = 0;
    // A signal handled by the test process can interrupt the wait, in which case it is simply
    // repeated.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    CliResult result;
    // An exit with 3 gives 3; an end by SIGABRT (6) gives 134.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessmark-cli-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    // mkdtemp has replaced the X's in place, so pattern now holds the real folder name.
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    // Allows names with subfolders, such as "a/b.xml".
    std::filesystem::create_directories(file.parent_path());
    std::ofstream stream(file, std::ios::binary);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream)
        throw std::runtime_error("cannot write " + file.string());
    return file.string();
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream content;
    // A file that can't be opened yields an empty string, not an exception.
    content << stream.rdbuf();
    return content.str();
}

CliResult RunOnTerminal(const std::vector<std::string>& args) {
    TempDir io;
    const std::string errPath = (io.Path() / "stderr").string();
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        // Moves standard error off the terminal before the exec, so that it doesn't mix with the
        // captured output.
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        std::vector<std::string> strings{TESSMARK_CLI};
        strings.insert(strings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        ::execv(TESSMARK_CLI, argv.data());
        ::_exit(127);
    }
    // If the fork fails, this goes back unchanged, with exit code -1.
    CliResult result;
    if (child < 0)
        return result;
    char buffer[256];
    // Drains the terminal before waiting: a child with more output than the terminal buffers would
    // block in its write and never exit.
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0)
            break; // EIO once the child has closed the terminal
        result.out.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(master);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err = ReadFile(errPath);
    return result;
}

} // namespace clitest
