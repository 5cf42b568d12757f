// RecursiveLock's state on Windows: a critical section that its first use
// creates, through a statically initialised one-time gate. Included by
// "platform/RecursiveLock.h" only.
#ifndef TESSMARK_PLATFORM_RECURSIVELOCKWIN32_H
#define TESSMARK_PLATFORM_RECURSIVELOCKWIN32_H

#include <windows.h>

namespace platform {

/// The critical section is never deleted.
struct NativeRecursiveLock {
    void Lock() noexcept { EnterCriticalSection(Section()); }
    bool TryLock() noexcept { return TryEnterCriticalSection(Section()) != 0; }
    // Only a holder unlocks, so the section exists by then.
    void Unlock() noexcept { LeaveCriticalSection(&section); }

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

#endif // TESSMARK_PLATFORM_RECURSIVELOCKWIN32_H
