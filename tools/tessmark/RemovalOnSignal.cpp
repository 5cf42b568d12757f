#include "RemovalOnSignal.h"

#include <atomic>
#include <unistd.h>

namespace tessmark::cli {
namespace {

constexpr std::array<int, RemovalOnSignal::kSignalCount> kSignals = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGXFSZ, SIGXCPU,
    SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGPOLL};

// What the handler reads: a pointer, set and cleared with the signals held.
std::atomic<const char*> watchedPath{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

sigset_t SignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals)
        sigaddset(&set, signal);
    return set;
}

extern "C" void RemoveAndRaiseAgain(int signal) {
    if (const char* path = watchedPath.load())
        ::unlink(path);
    // The default action, once this handler returns and the signal, raised
    // again while it is held, is delivered.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

} // namespace

RemovalOnSignal::RemovalOnSignal() {
    struct sigaction action {};
    action.sa_handler = RemoveAndRaiseAgain;
    action.sa_mask = SignalSet(); // no second handler runs inside the first
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (::sigaction(kSignals[i], nullptr, &previous_[i]) != 0 ||
            previous_[i].sa_handler == SIG_IGN)
            continue;
        installed_[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

RemovalOnSignal::~RemovalOnSignal() {
    Forget();
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (installed_[i])
            ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
}

void RemovalOnSignal::Watch(const char* path) {
    watchedPath.store(path);
}

void RemovalOnSignal::Forget() {
    watchedPath.store(nullptr);
}

RemovalOnSignal::Hold::Hold() {
    const sigset_t set = SignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

RemovalOnSignal::Hold::~Hold() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace tessmark::cli
