// The module's own loaded image and the string resources compiled into it.
#ifndef TESSMARK_PLATFORM_MODULEIMAGE_H
#define TESSMARK_PLATFORM_MODULEIMAGE_H

#include <cstddef>

namespace platform {

/// The module's file name on this platform (Tessmark.so, Tessmark.dll),
/// under which its string resources are found.
extern const char* const kModuleFileName;

/// True when the image that holds this code is loaded under the file name
/// `fileName` (compared with the last component of the image's path).
bool FindOwnImage(const char* fileName) noexcept;

/// Copies string resource `id` into `buffer`, at most `capacity` - 1 code
/// units and a terminator; returns the number copied, 0 for an unknown id.
std::size_t LoadStringResource(unsigned id, char16_t* buffer, std::size_t capacity) noexcept;

} // namespace platform

#endif // TESSMARK_PLATFORM_MODULEIMAGE_H
