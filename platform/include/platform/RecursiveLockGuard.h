// Holding a RecursiveLock for a scope; included by RecursiveLock.h, after the
// lock itself, on every platform.
#ifndef TESSMARK_PLATFORM_RECURSIVELOCKGUARD_H
#define TESSMARK_PLATFORM_RECURSIVELOCKGUARD_H

namespace platform {

class RecursiveLock;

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

#endif // TESSMARK_PLATFORM_RECURSIVELOCKGUARD_H
