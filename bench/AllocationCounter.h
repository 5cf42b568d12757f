// Counts of the heap blocks the process asks for. The benchmark executable
// defines malloc, calloc, realloc, free and the aligned allocators itself
// (AllocationCounter.cpp), so every library in the process, the dlopen'd
// module and libxml2 included, allocates through them.
#ifndef TESSMARK_BENCH_ALLOCATIONCOUNTER_H
#define TESSMARK_BENCH_ALLOCATIONCOUNTER_H

#include <cstdint>

namespace bench {

/// Blocks and bytes asked for (malloc, calloc, realloc to a new size, the
/// aligned allocators); frees are not counted.
struct AllocationCounts {
    std::int64_t blocks = 0;
    std::int64_t bytes = 0;
};

/// False in builds that leave the allocator alone (the sanitizers bring their
/// own); the counts are then zero.
bool AllocationsCounted();

/// What the calling thread has asked for since it started: cheap to read, and
/// free of contention between threads.
AllocationCounts ThreadAllocations();

/// Starts keeping the process-wide bytes held by live blocks (each block's
/// usable size) and their peak. Costs a malloc_usable_size per call, so only
/// the memory probes, each in a process of its own, turn it on.
void TrackLiveHeap();
/// Bytes held by live blocks allocated since TrackLiveHeap (a block allocated
/// before and freed after counts negatively).
std::int64_t LiveHeapBytes();
/// The largest LiveHeapBytes since the last ResetPeakHeapBytes.
std::int64_t PeakHeapBytes();
void ResetPeakHeapBytes();

} // namespace bench

#endif // TESSMARK_BENCH_ALLOCATIONCOUNTER_H
