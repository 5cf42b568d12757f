// The allocation counts of a build that leaves the allocator to the
// sanitizers: nothing is counted.
#include "AllocationCounter.h"

namespace bench {

bool AllocationsCounted() {
    return false;
}
AllocationCounts ThreadAllocations() {
    return {};
}
void TrackLiveHeap() {}
std::int64_t LiveHeapBytes() {
    return 0;
}
std::int64_t PeakHeapBytes() {
    return 0;
}
void ResetPeakHeapBytes() {}

} // namespace bench
