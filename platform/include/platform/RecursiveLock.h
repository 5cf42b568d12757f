// A process-local recursive lock that exists before any static constructor
// runs: its state is a constant initialiser, so code reached from static
// initialisation or destruction in any order always finds it usable.
#ifndef TESSMARK_PLATFORM_RECURSIVELOCK_H
#define TESSMARK_PLATFORM_RECURSIVELOCK_H

#include <pthread.h>

namespace platform {

class RecursiveLock {
public:
    constexpr RecursiveLock() noexcept = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    /// Blocks until the calling thread holds the lock (again, if it already does).
    void Lock() noexcept { pthread_mutex_lock(&mutex); }
    /// Takes the lock only if that needs no waiting; true when taken.
    bool TryLock() noexcept { return pthread_mutex_trylock(&mutex) == 0; }
    /// Gives back one level of holding.
    void Unlock() noexcept { pthread_mutex_unlock(&mutex); }

    // No destructor: a statically initialised mutex needs no destruction, and
    // leaving it alive means a report made during unload never meets a
    // destroyed lock.

private:
    pthread_mutex_t mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
};

} // namespace platform

#include "platform/RecursiveLockGuard.h"

#endif // TESSMARK_PLATFORM_RECURSIVELOCK_H
