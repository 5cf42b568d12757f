#include "platform/ComputerName.h"

#include <cstring>
#include <unistd.h>

namespace platform {

bool ReadComputerName(char* buffer, std::size_t size) noexcept {
    if (!buffer || size == 0)
        return false;
    // POSIX leaves a truncated name possibly unterminated: a name without its
    // terminator inside the buffer didn't fit.
    if (gethostname(buffer, size) != 0 || std::memchr(buffer, '\0', size) == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

} // namespace platform
