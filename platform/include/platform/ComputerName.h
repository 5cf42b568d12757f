// The computer's name, as the host's network configuration gives it.
#ifndef TESSMARK_PLATFORM_COMPUTERNAME_H
#define TESSMARK_PLATFORM_COMPUTERNAME_H

#include <cstddef>

namespace platform {

/// Copies the computer's name (gethostname) into `buffer` of `size` bytes,
/// terminated. A name that can't be read or doesn't fit leaves `buffer`
/// holding the empty text and returns false.
bool ReadComputerName(char* buffer, std::size_t size) noexcept;

} // namespace platform

#endif // TESSMARK_PLATFORM_COMPUTERNAME_H
