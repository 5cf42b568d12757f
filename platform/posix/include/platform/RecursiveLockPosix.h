// RecursiveLock's state on POSIX systems: a recursive pthread mutex with its
// static initialiser. Included by "platform/RecursiveLock.h" only.
#ifndef TESSMARK_PLATFORM_RECURSIVELOCKPOSIX_H
#define TESSMARK_PLATFORM_RECURSIVELOCKPOSIX_H

#include <pthread.h>

namespace platform {

/// A statically initialised mutex needs no destruction.
struct NativeRecursiveLock {
    void Lock() noexcept { pthread_mutex_lock(&mutex); }
    bool TryLock() noexcept { return pthread_mutex_trylock(&mutex) == 0; }
    void Unlock() noexcept { pthread_mutex_unlock(&mutex); }

    pthread_mutex_t mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
};

} // namespace platform

#endif // TESSMARK_PLATFORM_RECURSIVELOCKPOSIX_H
