// The allocator entry points of the benchmark executable: each counts the
// call on the calling thread and hands it to the C library's own allocator.
// Defined in the executable, they come first in the global symbol lookup, so
// the libraries loaded later (the module with dlopen) use them as well.
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

extern "C" {
// The C library's allocator under its own names.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

// Plain thread-locals of the executable: static TLS, initialised without
// code, so reading them allocates nothing and never contends.
thread_local std::int64_t tBlocks = 0;
thread_local std::int64_t tBytes = 0;

std::atomic<bool> gTrackLive{false};
std::atomic<std::int64_t> gLiveBytes{0};
std::atomic<std::int64_t> gPeakBytes{0};

void AddLive(void* block) {
    const auto size = static_cast<std::int64_t>(malloc_usable_size(block));
    const std::int64_t live = gLiveBytes.fetch_add(size, std::memory_order_relaxed) + size;
    std::int64_t peak = gPeakBytes.load(std::memory_order_relaxed);
    while (live > peak &&
           !gPeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void RemoveLive(void* block) {
    gLiveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)),
                         std::memory_order_relaxed);
}

void* Counted(void* block, std::size_t size) {
    if (block) {
        ++tBlocks;
        tBytes += static_cast<std::int64_t>(size);
        if (gTrackLive.load(std::memory_order_relaxed))
            AddLive(block);
    }
    return block;
}

} // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    return Counted(__libc_malloc(size), size);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    // Overflow of count * size is the C library's to refuse.
    return Counted(__libc_calloc(count, size), count * size);
}

void* realloc(void* block, std::size_t size) noexcept {
    if (!block)
        return malloc(size);
    const bool tracking = gTrackLive.load(std::memory_order_relaxed);
    const auto oldSize = tracking ? static_cast<std::int64_t>(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    if (!moved) {
        // Size 0 frees the block; any other failure leaves it as it was.
        if (size == 0 && tracking)
            gLiveBytes.fetch_sub(oldSize, std::memory_order_relaxed);
        return nullptr;
    }
    if (tracking) {
        gLiveBytes.fetch_sub(oldSize, std::memory_order_relaxed);
        AddLive(moved);
    }
    ++tBlocks;
    tBytes += static_cast<std::int64_t>(size);
    return moved;
}

void free(void* block) noexcept {
    if (!block)
        return;
    if (gTrackLive.load(std::memory_order_relaxed))
        RemoveLive(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return Counted(__libc_memalign(alignment, size), size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return Counted(__libc_memalign(alignment, size), size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = Counted(__libc_memalign(alignment, size), size);
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}

} // extern "C"

namespace bench {

bool AllocationsCounted() {
    return true;
}

AllocationCounts ThreadAllocations() {
    return {tBlocks, tBytes};
}

void TrackLiveHeap() {
    gTrackLive.store(true, std::memory_order_relaxed);
}

std::int64_t LiveHeapBytes() {
    return gLiveBytes.load(std::memory_order_relaxed);
}

std::int64_t PeakHeapBytes() {
    return gPeakBytes.load(std::memory_order_relaxed);
}

void ResetPeakHeapBytes() {
    gPeakBytes.store(LiveHeapBytes(), std::memory_order_relaxed);
}

} // namespace bench
