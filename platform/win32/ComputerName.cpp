/*
 * Reads the computer's name into the caller's buffer, which holds an empty string after a failure
 * unless it is null or has no room.
 */
#include "platform/ComputerName.h"

#include <windows.h>

#include <climits>

namespace platform {

bool ReadComputerName(char* buffer, std::size_t size) noexcept {
    if (!buffer || size == 0)
        return false;
    DWORD room = size > ULONG_MAX ? ULONG_MAX : static_cast<DWORD>(size);
    if (!GetComputerNameA(buffer, &room)) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

} // namespace platform
