// The log's lock: usable without construction, re-entrant, exclusive.
#include "platform/RecursiveLock.h"

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>

namespace {

using platform::RecursiveLock;
using platform::RecursiveLockGuard;

// Constant-initialised and never destroyed, so it serves before any static
// constructor and after every static destructor.
constinit RecursiveLock staticLock;
static_assert(std::is_trivially_destructible_v<RecursiveLock>);

bool TryLockFromAnotherThread(RecursiveLock& lock) {
    bool taken = false;
    std::thread([&] {
        taken = lock.TryLock();
        if (taken)
            lock.Unlock();
    }).join();
    return taken;
}

TEST(RecursiveLockTest, HolderMayTakeItAgain) {
    RecursiveLockGuard outer(staticLock);
    {
        RecursiveLockGuard inner(staticLock);
        EXPECT_TRUE(staticLock.TryLock());
        staticLock.Unlock();
    }
    // Still held once: another thread can't have it.
    EXPECT_FALSE(TryLockFromAnotherThread(staticLock));
}

TEST(RecursiveLockTest, ReleasedWhenTheLastGuardGoes) {
    {
        RecursiveLockGuard outer(staticLock);
        RecursiveLockGuard inner(staticLock);
    }
    EXPECT_TRUE(TryLockFromAnotherThread(staticLock));
}

} // namespace
