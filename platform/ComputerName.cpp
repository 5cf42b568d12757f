#include "ComputerName.h"

#include <cstring>
#include <unistd.h>

namespace platform {

bool ReadComputerName(char* buffer, std::size_t size) noexcept {
    if (!buffer || size == 0)
        return false;
    // POSIX leaves a truncated name unterminated; keep the last byte for the
    // terminator and treat a name that reaches it as not fitting.
    buffer[size - 1] = '\0';
    if (gethostname(buffer, size - 1) != 0 || std::memchr(buffer, '\0', size - 1) == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

} // namespace platform
