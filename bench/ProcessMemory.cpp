/*
 * Reads single figures out of a /proc status file and resets this process's resident peak,
 * reporting failure as -1 or false.
 */
#include "ProcessMemory.h"

#include <cstdlib>
#include <fstream>

namespace bench {

std::int64_t StatusBytes(const std::string& status, const char* name) {
    std::ifstream lines(status);
    const std::string prefix = std::string(name) + ":";
    // strtoll skips the padding and stops at the unit: "VmRSS:   123 kB" gives 123 * 1024 =
    // 125952.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::strtoll(line.c_str() + prefix.size(), nullptr, 10) * 1024;
    return -1;
}

bool ResetResidentPeak() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    // Flushing forces the write out now, so a refusal shows in the stream's state.
    return static_cast<bool>(clearRefs.flush());
}

} // namespace bench
