// A process-local recursive lock that exists before any static constructor
// runs: its state is a constant initialiser, so code reached from static
// initialisation or destruction in any order always finds it usable.
#ifndef TESSMARK_PLATFORM_RECURSIVELOCK_H
#define TESSMARK_PLATFORM_RECURSIVELOCK_H

// The platform's own lock, inline so that taking it costs what the native
// call costs; the build puts only the target's folder on the include path.
#ifdef _WIN32
#include "platform/RecursiveLockWin32.h"
#else
#include "platform/RecursiveLockPosix.h"
#endif

namespace platform {

class RecursiveLock {
public:
    constexpr RecursiveLock() noexcept = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    /// Blocks until the calling thread holds the lock (again, if it already does).
    void Lock() noexcept { native.Lock(); }
    /// Takes the lock only if that needs no waiting; true when taken.
    bool TryLock() noexcept { return native.TryLock(); }
    /// Gives back one level of holding.
    void Unlock() noexcept { native.Unlock(); }

    // No destructor: the native lock is never destroyed, so a report made
    // during unload never meets a destroyed lock.

private:
    NativeRecursiveLock native;
};

/// Holds a RecursiveLock for the guard's lifetime.
class RecursiveLockGuard {
public:
    explicit RecursiveLockGuard(RecursiveLock& lock) noexcept : held(lock) { held.Lock(); }
    ~RecursiveLockGuard() { held.Unlock(); }
    RecursiveLockGuard(const RecursiveLockGuard&) = delete;
    RecursiveLockGuard& operator=(const RecursiveLockGuard&) = delete;

private:
    RecursiveLock& held;
};

} // namespace platform

#endif // TESSMARK_PLATFORM_RECURSIVELOCK_H
