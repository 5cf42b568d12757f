// A process-local recursive lock that exists before any static constructor
// runs: a critical section that its first use creates (through a statically
// initialised one-time gate), so code reached from static initialisation or
// destruction in any order always finds it usable.
#ifndef TESSMARK_PLATFORM_RECURSIVELOCK_H
#define TESSMARK_PLATFORM_RECURSIVELOCK_H

#include <windows.h>

namespace platform {

class RecursiveLock {
public:
    constexpr RecursiveLock() noexcept = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    /// Blocks until the calling thread holds the lock (again, if it already does).
    void Lock() noexcept { EnterCriticalSection(Section()); }
    /// Takes the lock only if that needs no waiting; true when taken.
    bool TryLock() noexcept { return TryEnterCriticalSection(Section()) != 0; }
    /// Gives back one level of holding.
    void Unlock() noexcept { LeaveCriticalSection(&section); }

    // No destructor: the critical section is never deleted, so a report made
    // during unload never meets a deleted lock.

private:
    CRITICAL_SECTION* Section() noexcept {
        InitOnceExecuteOnce(&created, &Create, &section, nullptr);
        return &section;
    }
    static BOOL CALLBACK Create(PINIT_ONCE, PVOID section, PVOID*) noexcept {
        InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(section));
        return TRUE;
    }

    INIT_ONCE created = INIT_ONCE_STATIC_INIT;
    CRITICAL_SECTION section{};
};

} // namespace platform

#include "platform/RecursiveLockGuard.h"

#endif // TESSMARK_PLATFORM_RECURSIVELOCK_H
