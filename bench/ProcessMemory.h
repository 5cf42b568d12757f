// Resident-memory figures of a process, read from /proc: the current
// resident set (VmRSS) and its peak (VmHWM), which writing "5" to
// /proc/self/clear_refs resets to the current size.
#ifndef TESSMARK_BENCH_PROCESSMEMORY_H
#define TESSMARK_BENCH_PROCESSMEMORY_H

#include <cstdint>
#include <string>

namespace bench {

/// A "Name:   123 kB" line of a /proc status file (`status`, say
/// "/proc/self/status"), in bytes; -1 when absent.
std::int64_t StatusBytes(const std::string& status, const char* name);

/// The same line of this process's own status file.
inline std::int64_t StatusBytes(const char* name) {
    return StatusBytes("/proc/self/status", name);
}

/// Makes this process's resident peak (VmHWM) its current resident set;
/// false when /proc/self/clear_refs cannot be written.
bool ResetResidentPeak();

} // namespace bench

#endif // TESSMARK_BENCH_PROCESSMEMORY_H
