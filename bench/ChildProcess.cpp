/*
 * Spawns a program with its standard output on a pipe, drains the pipe until it ends or the
 * deadline passes, then reaps the child. How the draining ended decides the rest: a child that ran
 * to its end is measured from the usage the kernel returns on reaping, one past the deadline from
 * its /proc status just before it is killed.
 */
#include "ChildProcess.h"

#include "ProcessMemory.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// The descriptor closed when this object goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    // A copy would close the same descriptor number a second time, perhaps after it had been
    // reused.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int Get() const { return fd_; }
    void Close() {
        if (fd_ >= 0)
            close(fd_);
        // Makes a second Close do nothing, as when RunChild closes the write end early and the
        // destructor runs later.
        fd_ = -1;
    }

private:
    int fd_;
};

// Reads what `fd` holds until its end or `deadline`; true at the end.
bool ReadUntil(int fd, Clock::time_point deadline, std::string& output) {
    char buffer[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // The remainder is cut to whole milliseconds, so less than one left already counts as past
        // the deadline.
        if (left <= 0)
            return false;
        pollfd ready = {fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR)
            continue;
        // Zero means poll timed out, which gives false.
        if (polled <= 0)
            return polled < 0; // an error: nothing more can be read
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        output.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

std::string ThisExecutable() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    // readlink writes no terminator, so the length has to be passed on.
    return std::string(path, static_cast<std::size_t>(length));
}

ChildRun RunChild(const std::vector<std::string>& argv, const std::string& folder,
                  double deadlineSeconds, bool quiet) {
    ChildRun run;
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made on its standard output
    // does not inherit the flag.
    if (pipe2(out, O_CLOEXEC) != 0) {
        run.problem = std::string("pipe failed: ") + std::strerror(errno);
        return run;
    }
    Descriptor reading(out[0]), writing(out[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writing.Get(), STDOUT_FILENO);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // posix_spawn wants mutable pointers, so they point into this copy, which must stay unchanged
    // until the spawn.
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end open, the read would never see the end of the output.
    writing.Close();
    if (spawned != 0) {
        run.problem = "cannot run " + argv[0] + ": " + std::strerror(spawned);
        return run;
    }

    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(deadlineSeconds));
    run.finished = ReadUntil(reading.Get(), deadline, run.output);
    if (!run.finished) {
        // Has to come before the kill, because an exited process no longer reports its memory
        // there.
        run.peakResidentBytes = StatusBytes("/proc/" + std::to_string(child) + "/status", "VmHWM");
        kill(child, SIGKILL);
    }
    rusage usage{};
    while (wait4(child, &run.status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Linux gives ru_maxrss in kilobytes.
    if (run.finished)
        run.peakResidentBytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
    else
        run.seconds = deadlineSeconds;
    return run;
}

} // namespace bench
