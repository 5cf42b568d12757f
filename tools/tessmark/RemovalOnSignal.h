// Removing a temporary file when a signal ends the process before the file
// is renamed into place: the handler unlinks a path prepared beforehand
// (unlink is async-signal-safe), then lets the signal take its default
// action, so that the exit status still tells which signal it was.
#ifndef TESSMARK_TOOLS_TESSMARK_REMOVALONSIGNAL_H
#define TESSMARK_TOOLS_TESSMARK_REMOVALONSIGNAL_H

#include <signal.h>

#include <array>
#include <cstddef>

namespace tessmark::cli {

/// While it lives, the signals that end a process by default (SIGHUP, SIGINT,
/// SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2,
/// SIGVTALRM, SIGPROF, SIGPOLL) remove the watched file first. A signal that
/// was ignored when it began stays ignored. One at a time per process.
class RemovalOnSignal {
public:
    static constexpr std::size_t kSignalCount = 13;

    RemovalOnSignal();
    ~RemovalOnSignal(); // stops watching and puts the earlier handlers back
    RemovalOnSignal(const RemovalOnSignal&) = delete;
    RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;

    /// From now on a signal removes `path`, which must stay as it is until
    /// Forget. Call it with the signals held, right after creating the file.
    void Watch(const char* path);
    /// A signal removes nothing any more (the file was renamed or removed).
    void Forget();

    /// Holds the signals back for its scope, so that creating or renaming
    /// the file and telling the handler about it happen as one step.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        sigset_t previous_;
    };

private:
    std::array<struct sigaction, kSignalCount> previous_{};
    std::array<bool, kSignalCount> installed_{};
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_REMOVALONSIGNAL_H
